// A large buffer taken from the system in whole pages for one task and handed back, pages
// and all, when it ends. The C++ allocator keeps the pages of a big block after it is freed
// (glibc raises its mmap threshold after the first such free), so a buffer made again for each
// task would stay resident between them.
#pragma once

#include <cstddef>

#include "core/error.h"

namespace pelloran::core {

class PageBuffer {
 public:
  PageBuffer() = default;
  ~PageBuffer();
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;

  // size bytes, zero-filled; an error when the system refuses them.
  static Failure allocate(std::size_t size, PageBuffer* out);

  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void release();
  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Has the C allocator serve every thread from a few shared arenas. By default glibc gives each
// thread that allocates while others do an arena of its own, up to eight per core, and each
// keeps some memory when its thread ends: a test's burst of short-lived workers left a little
// more behind each time. No-op where the allocator has no such arenas (Windows).
void shareAllocatorArenas();

namespace detail {
// pages_<platform>.cpp: whole pages, zero-filled, readable and writable; nullptr with an error.
void* mapPages(std::size_t size, Failure* err);
void unmapPages(void* p, std::size_t size);
}  // namespace detail

}  // namespace pelloran::core
