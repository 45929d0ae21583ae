/*
 * Owns one block of pages from detail::mapPages. release hands the block back through
 * detail::unmapPages, and it runs first in the destructor, in move assignment and in allocate. A
 * move leaves the source empty, so each block is unmapped only once.
 */
#include "core/pages.h"

#include <utility>

namespace pelloran::core {

PageBuffer::~PageBuffer() {
  release();
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Failure PageBuffer::allocate(std::size_t size, PageBuffer* out) {
  out->release();
  // A size of 0 leaves out empty and still counts as success.
  if (size == 0) return std::nullopt;
  Failure err;
  void* p = detail::mapPages(size, &err);
  if (!p) return err ? err : Error{"cannot map memory"};
  out->data_ = static_cast<unsigned char*>(p);
  out->size_ = size;
  return std::nullopt;
}

void PageBuffer::release() {
  if (data_) detail::unmapPages(data_, size_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace pelloran::core
