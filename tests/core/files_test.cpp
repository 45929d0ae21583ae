// Reading a whole file: its bytes, or nothing when it cannot be read, never an empty text for a
// read that failed.
#include "core/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

namespace pelloran::core {
namespace {

TEST(ReadWholeFile, BytesOrNothing) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("pelloran-files-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(dir);
  const std::string big(100000, 'x');
  const std::string bytes = std::string("a\0b\r\n", 5) + big;
  {
    std::ofstream(dir / "file", std::ios::binary) << bytes;
    std::ofstream(dir / "empty", std::ios::binary);
  }
  EXPECT_EQ(readWholeFile((dir / "file").string()), bytes);
  EXPECT_EQ(readWholeFile((dir / "empty").string()), std::string());
  EXPECT_EQ(readWholeFile((dir / "missing").string()), std::nullopt);
  // A directory opens on some systems, but reading it fails.
  EXPECT_EQ(readWholeFile(dir.string()), std::nullopt);
  std::filesystem::remove_all(dir);
}

TEST(ReadWholeFile, AReadErrorIsNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "/proc and /etc are Linux's";
#else
  EXPECT_EQ(readWholeFile("/etc"), std::nullopt);
  // Opens, but reading at offset 0 (unmapped) fails with EIO.
  EXPECT_EQ(readWholeFile("/proc/self/mem"), std::nullopt);
#endif
}

}  // namespace
}  // namespace pelloran::core
