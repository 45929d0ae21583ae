#include "toolkit/gl_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "toolkit/text.h"

// Windows' opengl32 headers stop at OpenGL 1.1; this is a plain parameter value of 1.2.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace tk::detail {
namespace {

// The next smaller mipmap level as a linear-filtered blit makes it: each pixel samples the level
// above bilinearly at its centre (a 2 x 2 average where the size halves exactly).
std::vector<unsigned char> nextLevel(const unsigned char* src, int sw, int sh, int dw, int dh) {
  std::vector<unsigned char> out(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  auto axis = [](int d, int sSize, int dSize, int* i0, int* i1, float* f) {
    const float u =
        (static_cast<float>(d) + 0.5f) * static_cast<float>(sSize) / static_cast<float>(dSize) -
        0.5f;
    const float fl = std::floor(u);
    *f = u - fl;
    *i0 = std::clamp(static_cast<int>(fl), 0, sSize - 1);
    *i1 = std::clamp(static_cast<int>(fl) + 1, 0, sSize - 1);
  };
  for (int y = 0; y < dh; ++y) {
    int y0, y1;
    float fy;
    axis(y, sh, dh, &y0, &y1, &fy);
    for (int x = 0; x < dw; ++x) {
      int x0, x1;
      float fx;
      axis(x, sw, dw, &x0, &x1, &fx);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int px, int py) { return static_cast<float>(src[(py * sw + px) * 4 + c]); };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        out[static_cast<size_t>((y * dw + x) * 4 + c)] =
            static_cast<unsigned char>(std::lround(top + (bottom - top) * fy));
      }
    }
  }
  return out;
}

// The font atlas as one alpha texture: a quarter of the memory of ImGui's RGBA copy.
GLuint uploadFonts() {
  ImFontAtlas& atlas = text::atlas();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
  atlas.SetTexID(texId(tex));
  atlas.ClearTexData();
  return tex;
}

}  // namespace

GLuint uploadRGBA(const unsigned char* pixels, int w, int h, bool mipmaps) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // Pictures are drawn much smaller than their pixels (the wordmark, the emoji strip). The
  // levels are made here: GL_GENERATE_MIPMAP has Mesa's software renderer compile a shader
  // first, which cost the first frame about a tenth of a second.
  std::vector<unsigned char> above;
  for (int i = 1; mipmaps && (w > 1 || h > 1); ++i) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    auto level = nextLevel(pixels, w, h, nw, nh);
    glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    above = std::move(level);
    pixels = above.data();
    w = nw;
    h = nh;
  }
  return tex;
}

Textures::Textures() : fonts_(uploadFonts()) {
  const auto& emoji = text::emojiAtlas();
  if (emoji.pixels) emoji_ = uploadRGBA(emoji.pixels, emoji.width, emoji.height, true);
}

Textures::~Textures() {
  for (auto& [key, tex] : images_) glDeleteTextures(1, &tex);
  glDeleteTextures(1, &emoji_);
  glDeleteTextures(1, &fonts_);
}

void Textures::reloadFonts() {
  glDeleteTextures(1, &fonts_);
  fonts_ = uploadFonts();
}

}  // namespace tk::detail
