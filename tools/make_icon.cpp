// Makes the Windows application icon from the mark picture (run by the build):
//   make_icon <mark.png> <out.ico>
// The light mark is centred on a rounded square of the header's dark blue, so it reads on light
// and dark desktops alike, at 16, 24, 32, 48 and 256 px. Each size is stored as a PNG inside the
// .ico, which Windows reads since Vista.
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {16, 24, 32, 48, 256};
constexpr unsigned char kBackground[3] = {0x17, 0x20, 0x33};  // the header's colour
constexpr float kCornerRadius = 0.18f;                        // of the side
constexpr float kMarkSpan = 0.86f;                            // the mark's share of the side

struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba;
};

// The smallest square around the visible pixels, so the picture's own margin does not shrink the
// mark in the icon.
Image cropToSquare(const Image& in) {
  int x0 = in.w, y0 = in.h, x1 = -1, y1 = -1;
  for (int y = 0; y < in.h; ++y)
    for (int x = 0; x < in.w; ++x)
      if (in.rgba[static_cast<size_t>((y * in.w + x) * 4 + 3)] > 0) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return in;
  const int side = std::max(x1 - x0, y1 - y0) + 1;
  const int left = (x0 + x1 + 1 - side) / 2, top = (y0 + y1 + 1 - side) / 2;
  Image out{side, side, std::vector<unsigned char>(static_cast<size_t>(side * side * 4), 0)};
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int sx = left + x, sy = top + y;
      if (sx < 0 || sy < 0 || sx >= in.w || sy >= in.h) continue;
      std::copy_n(&in.rgba[static_cast<size_t>((sy * in.w + sx) * 4)], 4,
                  &out.rgba[static_cast<size_t>((y * side + x) * 4)]);
    }
  return out;
}

// Coverage of an anti-aliased rounded square of side n at pixel (x, y).
float squareCoverage(int n, int x, int y) {
  const float r = kCornerRadius * static_cast<float>(n);
  const float half = static_cast<float>(n) / 2;
  const float px = std::abs(static_cast<float>(x) + 0.5f - half) - (half - r);
  const float py = std::abs(static_cast<float>(y) + 0.5f - half) - (half - r);
  const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) - r;
  return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

std::vector<unsigned char> drawIcon(const Image& mark, int n) {
  const int m = std::max(1, static_cast<int>(std::lround(kMarkSpan * static_cast<float>(n))));
  std::vector<unsigned char> small(static_cast<size_t>(m * m * 4));
  stbir_resize_uint8(mark.rgba.data(), mark.w, mark.h, 0, small.data(), m, m, 0, 4);
  std::vector<unsigned char> px(static_cast<size_t>(n * n * 4));
  const int off = (n - m) / 2;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned char* d = &px[static_cast<size_t>((y * n + x) * 4)];
      float a = 0;
      const unsigned char* s = nullptr;
      if (x >= off && y >= off && x < off + m && y < off + m) {
        s = &small[static_cast<size_t>(((y - off) * m + (x - off)) * 4)];
        a = static_cast<float>(s[3]) / 255;
      }
      for (int c = 0; c < 3; ++c) {
        const float v =
            s ? static_cast<float>(kBackground[c]) * (1 - a) + static_cast<float>(s[c]) * a
              : static_cast<float>(kBackground[c]);
        d[c] = static_cast<unsigned char>(std::lround(v));
      }
      d[3] = static_cast<unsigned char>(std::lround(255 * squareCoverage(n, x, y)));
    }
  std::vector<unsigned char> png;
  const auto append = [](void* ctx, void* bytes, int len) {
    auto* p = static_cast<unsigned char*>(bytes);
    static_cast<std::vector<unsigned char>*>(ctx)->insert(
        static_cast<std::vector<unsigned char>*>(ctx)->end(), p, p + len);
  };
  if (stbi_write_png_to_func(append, &png, n, n, 4, px.data(), n * 4) == 0) return {};
  return png;
}

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <mark.png> <out.ico>\n", argv[0]);
    return 2;
  }
  Image src;
  int channels = 0;
  unsigned char* data = stbi_load(argv[1], &src.w, &src.h, &channels, 4);
  if (!data) {
    std::fprintf(stderr, "make_icon: cannot read %s: %s\n", argv[1], stbi_failure_reason());
    return 1;
  }
  src.rgba.assign(data, data + static_cast<size_t>(src.w * src.h * 4));
  stbi_image_free(data);
  const Image mark = cropToSquare(src);

  // ICONDIR, one 16-byte entry per size, then the PNGs in the same order.
  constexpr unsigned kCount = std::size(kSizes);
  std::string head, body;
  put16(head, 0);
  put16(head, 1);  // an icon, not a cursor
  put16(head, kCount);
  std::uint32_t offset = 6 + 16 * kCount;
  for (int n : kSizes) {
    const std::vector<unsigned char> png = drawIcon(mark, n);
    if (png.empty()) {
      std::fprintf(stderr, "make_icon: PNG encoding failed at %d px\n", n);
      return 1;
    }
    head += static_cast<char>(n >= 256 ? 0 : n);  // 0 means 256
    head += static_cast<char>(n >= 256 ? 0 : n);
    head += '\0';  // no palette
    head += '\0';
    put16(head, 1);   // planes
    put16(head, 32);  // bits per pixel
    put32(head, static_cast<std::uint32_t>(png.size()));
    put32(head, offset);
    offset += static_cast<std::uint32_t>(png.size());
    body.append(png.begin(), png.end());
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << head << body;
  if (!out.flush()) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
