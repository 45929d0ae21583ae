/*
 * Checks the page-backed buffer. PageBuffer::allocate fills a holder passed by pointer and returns
 * an error that is empty on success. The holder owns zeroed memory of exactly the requested size
 * and hands it on by move. Dropping it gives the pages back, which is measured on Linux through
 * the resident count in /proc/self/statm.
 */
#include "core/pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using pelloran::core::PageBuffer;

TEST(PageBuffer, GivesZeroedWritableMemoryAndMovesOwnership) {
  constexpr std::size_t kSize = 3 * 1024 * 1024 + 5;  // not a whole number of pages
  PageBuffer a;
  ASSERT_FALSE(PageBuffer::allocate(kSize, &a));
  ASSERT_NE(a.data(), nullptr);
  EXPECT_EQ(a.size(), kSize);
  EXPECT_EQ(a.data()[0], 0);
  EXPECT_EQ(a.data()[kSize - 1], 0);
  std::memset(a.data(), 0xAB, kSize);

  // After the move only b owns the memory, so only b releases it.
  PageBuffer b(std::move(a));
  EXPECT_EQ(a.data(), nullptr);  // NOLINT(bugprone-use-after-move): moved-from is empty
  EXPECT_EQ(a.size(), 0u);
  ASSERT_NE(b.data(), nullptr);
  EXPECT_EQ(b.data()[kSize - 1], 0xAB);

  // Allocating into a holder releases what it held first.
  ASSERT_FALSE(PageBuffer::allocate(4096, &b));
  EXPECT_EQ(b.size(), 4096u);
  EXPECT_EQ(b.data()[0], 0);
}

TEST(PageBuffer, ZeroBytesIsEmptyAndAnImpossibleSizeIsAnError) {
  PageBuffer empty;
  EXPECT_FALSE(PageBuffer::allocate(0, &empty));
  EXPECT_EQ(empty.data(), nullptr);

  PageBuffer huge;
  // Half the address space cannot be mapped, so allocate reports an error and leaves the holder
  // null.
  auto err = PageBuffer::allocate(std::numeric_limits<std::size_t>::max() / 2, &huge);
  ASSERT_TRUE(err);
  EXPECT_FALSE(err->message.empty());
  EXPECT_EQ(huge.data(), nullptr);
}

// Resident pages of this process, or -1 where /proc is not there.
long residentPages() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long size = 0, resident = -1;
  // The second statm field is the resident page count; a short or unreadable line gives -1, as a
  // missing file does.
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident;
}

TEST(PageBuffer, HandsItsPagesBackWhenReleased) {
#ifdef _WIN32
  GTEST_SKIP() << "the resident set is read from /proc, which Wine shows only loosely";
#endif
  if (residentPages() < 0) GTEST_SKIP() << "no /proc/self/statm on this platform";
  constexpr std::size_t kSize = 64 * 1024 * 1024;
  const long pageSize = 4096;
  long touched = 0;
  {
    PageBuffer big;
    ASSERT_FALSE(PageBuffer::allocate(kSize, &big));
    const long before = residentPages();
    std::memset(big.data(), 1, kSize);
    touched = residentPages() - before;
    // With 4096-byte pages, more than 32 MiB newly resident means at least 8193 pages were
    // touched.
    ASSERT_GT(touched * pageSize, static_cast<long>(kSize / 2));
    const long held = residentPages();
    // Move-assigning an empty buffer releases the old pages at once, with no scope exit needed.
    big = PageBuffer();
    // Most of what the buffer made resident is gone at once.
    EXPECT_LT(residentPages(), held - touched / 2);
  }
}

}  // namespace
