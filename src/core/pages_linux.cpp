#include <malloc.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/pages.h"

namespace pelloran::core {

void shareAllocatorArenas() {
  // Two: the event loop and the busiest worker rarely wait for each other.
  mallopt(M_ARENA_MAX, 2);
}

}  // namespace pelloran::core

namespace pelloran::core::detail {

void* mapPages(std::size_t size, Failure* err) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) return p;
  *err = Error{std::string("mmap: ") + std::strerror(errno)};
  return nullptr;
}

void unmapPages(void* p, std::size_t size) {
  ::munmap(p, size);
}

}  // namespace pelloran::core::detail
