/*
 * Tests the app's picture resources by reading their PNG headers. Each factory must return a
 * resource with the expected name. Its bytes must start with the PNG signature and an IHDR chunk,
 * whose width, height and pixel format are checked. Repeated calls must return distinct resource
 * objects over the same bytes.
 */
#include "ui/assets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// interlace starts at -1, so a header that fails to parse can never match the expected 0.
struct PngHeader {
  std::uint32_t width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = -1;
};

// Reads a big-endian 32-bit value. Each byte goes through unsigned char first, so bytes of 0x80
// and above don't sign-extend.
std::uint32_t be32(std::string_view s, size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

PngHeader header(std::string_view png) {
  PngHeader h;
  // 29 bytes are needed because the last field read is at offset 28: 8 signature bytes, a 4-byte
  // length, the chunk type at 12, then width, height, depth, colour type and interlace.
  if (png.size() < 29 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n" || png.substr(12, 4) != "IHDR")
    return h;
  h.width = be32(png, 16);
  h.height = be32(png, 20);
  h.depth = png[24];
  h.colorType = png[25];
  h.interlace = png[28];
  return h;
}

TEST(Assets, PicturesHaveTheirNamesAndPixelFormats) {
  struct Case {
    tk::ResourcePtr (*make)();
    const char* name;
    std::uint32_t width, height;
  } cases[] = {
      {pelloran::ui::IconResource, "kestova.png", 1024, 315},
      {pelloran::ui::IconMarkResource, "kestova_mark_white.png", 1080, 1080},
  };
  for (const auto& c : cases) {
    auto r = c.make();
    EXPECT_EQ(r->name, c.name);
    auto h = header(r->content);
    EXPECT_EQ(h.width, c.width) << c.name;
    EXPECT_EQ(h.height, c.height) << c.name;
    EXPECT_EQ(h.depth, 8) << c.name;
    EXPECT_EQ(h.colorType, 6) << c.name;  // RGBA
    EXPECT_EQ(h.interlace, 0) << c.name;
  }
}

TEST(Assets, EachCallMakesANewResourceOverTheSameBytes) {
  auto a = pelloran::ui::IconResource(), b = pelloran::ui::IconResource();
  // Distinct objects whose content points at one buffer, so the picture bytes are not copied.
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->content.data(), b->content.data());
}

}  // namespace
