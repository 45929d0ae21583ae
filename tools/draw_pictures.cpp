// Draws the program's two pictures (run by hand; the PNGs are committed under assets/):
//   draw_pictures <bold.ttf> <out dir>
// kestova.png: the wordmark, a ring-and-K mark then "KESTOVA", light on transparent, 1024x315.
// kestova_mark_white.png: the ring-and-K mark alone across the middle of a 1080x1080 square.
#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Canvas {
  int w, h;
  std::vector<float> alpha;  // coverage; the colour is one light tone everywhere
  Canvas(int width, int height)
      : w(width), h(height), alpha(static_cast<size_t>(width * height), 0.0f) {}
  void cover(int x, int y, float a) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    float& d = alpha[static_cast<size_t>(y * w + x)];
    d = std::max(d, std::clamp(a, 0.0f, 1.0f));
  }
  bool save(const std::string& path) const {
    std::vector<unsigned char> px(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < alpha.size(); ++i) {
      px[i * 4 + 0] = 0xF4;
      px[i * 4 + 1] = 0xF6;
      px[i * 4 + 2] = 0xFA;
      px[i * 4 + 3] = static_cast<unsigned char>(std::lround(alpha[i] * 255));
    }
    return stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4) != 0;
  }
};

// An anti-aliased ring centred at (cx, cy).
void ring(Canvas& c, float cx, float cy, float radius, float thickness) {
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      const float d =
          std::hypot(static_cast<float>(x) + 0.5f - cx, static_cast<float>(y) + 0.5f - cy);
      const float edge = thickness / 2 - std::abs(d - radius);
      if (edge > -1) c.cover(x, y, edge + 0.5f);
    }
}

// Text with extra spacing between letters, its cap height `capPx`, left edge x, baseline y.
float text(Canvas& c, const stbtt_fontinfo& f, const std::string& s, float capPx, float x,
           float baseline, float tracking) {
  int x0, y0, x1, y1;
  stbtt_GetCodepointBox(&f, 'H', &x0, &y0, &x1, &y1);
  const float scale = capPx / static_cast<float>(y1);
  for (char ch : s) {
    int advance, lsb;
    stbtt_GetCodepointHMetrics(&f, ch, &advance, &lsb);
    int bw, bh, ox, oy;
    unsigned char* bm = stbtt_GetCodepointBitmap(&f, scale, scale, ch, &bw, &bh, &ox, &oy);
    for (int y = 0; y < bh; ++y)
      for (int xx = 0; xx < bw; ++xx)
        c.cover(static_cast<int>(std::lround(x)) + ox + xx,
                static_cast<int>(std::lround(baseline)) + oy + y,
                static_cast<float>(bm[y * bw + xx]) / 255.0f);
    stbtt_FreeBitmap(bm, nullptr);
    x += static_cast<float>(advance) * scale + tracking;
  }
  return x - tracking;
}

// The mark: a ring with a K inside, fitted in a square of side `side` at (x, y).
void mark(Canvas& c, const stbtt_fontinfo& f, float x, float y, float side) {
  const float r = side / 2;
  ring(c, x + r, y + r, r * 0.88f, side * 0.07f);
  const float cap = side * 0.46f;
  int advance, lsb;
  int x0, y0, x1, y1;
  stbtt_GetCodepointBox(&f, 'H', &x0, &y0, &x1, &y1);
  const float scale = cap / static_cast<float>(y1);
  stbtt_GetCodepointHMetrics(&f, 'K', &advance, &lsb);
  int kx0, ky0, kx1, ky1;
  stbtt_GetCodepointBox(&f, 'K', &kx0, &ky0, &kx1, &ky1);
  const float glyphW = static_cast<float>(kx1 - kx0) * scale;
  text(c, f, "K", cap, x + r - glyphW / 2 - static_cast<float>(kx0) * scale, y + r + cap / 2, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: draw_pictures bold.ttf outdir\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), {});
  stbtt_fontinfo font;
  if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0)))
    return 1;
  const std::string dir = argv[2];

  Canvas word(1024, 315);
  mark(word, font, 24, 57.5f, 200);
  text(word, font, "KESTOVA", 96, 256, 157.5f + 48, 12);
  Canvas square(1080, 1080);
  mark(square, font, 140, 140, 800);
  return word.save(dir + "/kestova.png") && square.save(dir + "/kestova_mark_white.png") ? 0 : 1;
}
