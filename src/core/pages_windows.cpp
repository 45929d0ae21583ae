/*
 * VirtualAlloc reserves and commits zero-filled read-write pages in one call. VirtualFree with
 * MEM_RELEASE takes a size of 0, so the size goes unused, and arenas need no setting here.
 */
#include <windows.h>

#include <cstdio>

#include "core/pages.h"

namespace pelloran::core {

void shareAllocatorArenas() {}

}  // namespace pelloran::core

namespace pelloran::core::detail {

void* mapPages(std::size_t size, Failure* err) {
  void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p) return p;
  char msg[64];
  std::snprintf(msg, sizeof msg, "VirtualAlloc: error %lu", GetLastError());
  *err = Error{msg};
  return nullptr;
}

void unmapPages(void* p, std::size_t) {
  VirtualFree(p, 0, MEM_RELEASE);
}

}  // namespace pelloran::core::detail
