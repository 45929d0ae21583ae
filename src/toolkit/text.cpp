// Sections: fonts (embedded faces, baked sizes), measurement, runs and wrapping, emoji atlas.
#include "toolkit/text.h"

#include <imgui.h>
#include <stb_image.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "embed/dejaVuSans.h"
#include "embed/dejaVuSansBold.h"
#include "embed/dejaVuSansBoldOblique.h"
#include "embed/dejaVuSansMono.h"
#include "embed/dejaVuSansMonoBold.h"
#include "embed/dejaVuSansOblique.h"
#include "embed/emojiAtlasPng.h"
#include "embed/notoSansBold.h"
#include "embed/notoSansBoldItalic.h"
#include "embed/notoSansItalic.h"
#include "embed/notoSansMono.h"
#include "embed/notoSansMonoBold.h"
#include "embed/notoSansRegular.h"
#include "emoji_atlas.h"  // generated
#include "toolkit/object.h"

namespace tk::text {
namespace {

// ---- fonts ----------------------------------------------------------------------------------

constexpr int kFaces = 6;

// Glyphs baked for a size. Body sizes show what the program does not write itself (network
// names, host and vendor names, platform messages), so they get the Latin blocks; display sizes
// (headings, big numbers, verdicts) show only the program's own texts.
enum class Glyphs { Body, Display };

struct Baked {
  float size;
  Glyphs glyphs;
};

struct FaceFiles {
  std::string_view (*main)();
  std::string_view (*fallback)();
  std::vector<Baked> sizes;  // the text sizes drawn; others come from the nearest larger one
};

constexpr Glyphs B = Glyphs::Body, D = Glyphs::Display;

// Only the (face, size) pairs the tabs draw: every one costs start-up time and atlas space.
const std::array<FaceFiles, kFaces>& faceFiles() {
  using namespace pelloran::embedded;
  static const std::array<FaceFiles, kFaces> files = {{
      {notoSansRegular, dejaVuSans, {{11, B}, {12, B}, {13, B}, {14, B}, {16, D}, {22, D}}},
      {notoSansBold,
       dejaVuSansBold,
       {{10, B}, {13, B}, {14, B}, {16, D}, {22, D}, {24, D}, {30, D}}},
      {notoSansItalic, dejaVuSansOblique, {{12, B}}},
      {notoSansBoldItalic, dejaVuSansBoldOblique, {{13, B}}},
      {notoSansMono, dejaVuSansMono, {{11, B}, {12, B}}},
      {notoSansMonoBold, dejaVuSansMonoBold, {{14, B}}},
  }};
  return files;
}

// Latin, Latin-1, Latin Extended-A, and the common punctuation of U+2010-U+203A (dashes,
// quotes, bullets, ellipsis, per mille, angle quotes), euro, trade mark, minus.
const ImWchar kBodyRanges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x2030, 0x2039, 0x203A,
                               0x20AC, 0x20AC, 0x2122, 0x2122, 0x2212, 0x2212, 0};
// ASCII and the few other characters of the program's own texts: ± · — …
const ImWchar kDisplayRanges[] = {0x0020, 0x007E, 0x00B1, 0x00B1, 0x00B7, 0x00B7,
                                  0x2014, 0x2014, 0x2026, 0x2026, 0};
// What the main faces lack: arrows, ↻, ⚠, ✓, ✗.
const ImWchar kFallbackRanges[] = {0x2190, 0x2193, 0x21BB, 0x21BB, 0x26A0, 0x26A0,
                                   0x2713, 0x2713, 0x2717, 0x2717, 0};

// ImGui sizes a font by ascent minus descent; our text sizes are em sizes like every other
// toolkit's. This is the factor from one to the other for a face.
float lineToEm(std::string_view ttf) {
  stbtt_fontinfo info;
  auto* data = reinterpret_cast<const unsigned char*>(ttf.data());
  if (!stbtt_InitFont(&info, data, stbtt_GetFontOffsetForIndex(data, 0))) return 1.0f;
  return stbtt_ScaleForMappingEmToPixels(&info, 1.0f) / stbtt_ScaleForPixelHeight(&info, 1.0f);
}

struct Fonts {
  ImFontAtlas atlas;
  float scale = 1.0f;
  // fonts[face][i] baked at faceFiles()[face].sizes[i] * scale
  std::array<std::vector<ImFont*>, kFaces> fonts;
};

void addFont(ImFontAtlas& atlas, std::string_view ttf, float pixels, const ImWchar* ranges,
             bool merge) {
  ImFontConfig cfg;
  // Marked as owned only so that ImGui does not copy the bytes (a copy per size would cost
  // about 40 MB); build() hands them back before ImGui could free them.
  cfg.FontDataOwnedByAtlas = true;
  cfg.OversampleH = 1;
  cfg.OversampleV = 1;
  cfg.PixelSnapH = true;
  cfg.MergeMode = merge;
  atlas.AddFontFromMemoryTTF(const_cast<char*>(ttf.data()), static_cast<int>(ttf.size()), pixels,
                             &cfg, ranges);
}

void build(Fonts& f) {
  f.atlas.Clear();
  f.atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
  for (int face = 0; face < kFaces; ++face) {
    const auto& files = faceFiles()[face];
    const float mainRatio = lineToEm(files.main());
    const float fallbackRatio = lineToEm(files.fallback());
    f.fonts[face].clear();
    for (const Baked& b : files.sizes) {
      const float em = b.size * f.scale;
      addFont(f.atlas, files.main(), std::round(em * mainRatio),
              b.glyphs == Glyphs::Body ? kBodyRanges : kDisplayRanges, false);
      f.fonts[face].push_back(f.atlas.Fonts.back());
      addFont(f.atlas, files.fallback(), std::round(em * fallbackRatio), kFallbackRanges, true);
    }
  }
  f.atlas.Build();
  // The embedded bytes are ours: never let ImGui free them, and drop the build inputs now that
  // the glyphs are baked.
  for (auto& cfg : f.atlas.ConfigData) cfg.FontDataOwnedByAtlas = false;
  f.atlas.ClearInputData();
}

Fonts& fonts() {
  // Never destroyed: the process may end with quick_exit, and nothing needs the memory back.
  static Fonts* f = [] {
    auto* made = new Fonts();
    build(*made);
    return made;
  }();
  return *f;
}

// ---- measurement ------------------------------------------------------------------------

float emojiAdvance(float size) {
  return std::round(size * 1.25f);
}

constexpr char32_t kFirstEmoji = std::ranges::min(emoji::kCodepoints);

bool isEmoji(char32_t c) {
  // Nearly every character is below the first one: no look-up for them.
  if (c < kFirstEmoji) return false;
  return std::ranges::find(emoji::kCodepoints, c) != std::end(emoji::kCodepoints);
}

// One code point at s[i]; returns its length in bytes (1 for a malformed byte). ImGui's own
// decoder cannot return characters above U+FFFF, which is where the emoji are.
size_t decodeUtf8(std::string_view s, size_t i, char32_t* out) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  size_t len = b0 < 0x80           ? 1
               : (b0 >> 5) == 0x6  ? 2
               : (b0 >> 4) == 0xE  ? 3
               : (b0 >> 3) == 0x1E ? 4
                                   : 0;
  if (len == 0 || i + len > s.size()) {
    *out = 0xFFFD;
    return 1;
  }
  char32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      *out = 0xFFFD;
      return 1;
    }
    cp = cp << 6 | (byte(i + k) & 0x3F);
  }
  *out = cp;
  return len;
}

float plainWidth(std::string_view s, float size, FontFace face) {
  if (s.empty()) return 0;
  FontChoice fc = choose(size, face);
  ImVec2 v = fc.font->CalcTextSizeA(fc.pixelSize, FLT_MAX, 0, s.data(), s.data() + s.size());
  return v.x / fonts().scale;
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = s.find('\n', start);
    lines.push_back(s.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos) return lines;
    start = nl + 1;
  }
}

}  // namespace

FontChoice choose(float size, FontFace face) {
  auto& f = fonts();
  const int index = static_cast<int>(face);
  const auto& sizes = faceFiles()[index].sizes;
  size_t pick = sizes.size() - 1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i].size >= size) {
      pick = i;
      break;
    }
  }
  ImFont* font = f.fonts[index][pick];
  // Drawn at the requested size: scaled from the baked one, in the baked font's line units.
  return {font, font->FontSize * size / sizes[pick].size};
}

ImFontAtlas& atlas() {
  return fonts().atlas;
}

bool setScale(float s) {
  auto& f = fonts();
  if (s <= 0 || s == f.scale) return false;
  f.scale = s;
  build(f);
  // Widths are rounded to the new pixel grid: what was measured no longer holds.
  detail::remeasureAll();
  return true;
}

float scale() {
  return fonts().scale;
}

float lineHeight(float size, FontFace face) {
  return choose(size, face).pixelSize / fonts().scale;
}

std::vector<Run> runs(std::string_view line, float size, FontFace face) {
  std::vector<Run> out;
  size_t textStart = 0, i = 0;
  auto flushText = [&](size_t end) {
    if (end > textStart) {
      auto piece = line.substr(textStart, end - textStart);
      out.push_back({piece, 0, plainWidth(piece, size, face)});
    }
  };
  while (i < line.size()) {
    char32_t code = 0;
    const size_t n = decodeUtf8(line, i, &code);
    size_t next = i + n;
    // A variation selector after an emoji belongs to it.
    if (isEmoji(code)) {
      flushText(i);
      if (line.substr(next, 3) == "\xEF\xB8\x8F") next += 3;
      out.push_back({line.substr(i, next - i), code, emojiAdvance(size)});
      textStart = next;
    }
    i = next;
  }
  flushText(line.size());
  return out;
}

Size measure(std::string_view utf8, float size, FontFace face) {
  Size total;
  const float lh = lineHeight(size, face);
  for (auto line : splitLines(utf8)) {
    float w = 0;
    for (const auto& r : runs(line, size, face)) w += r.width;
    total.width = std::max(total.width, w);
    total.height += lh;
  }
  return total;
}

namespace {

// The width of a line as measure() makes it, built up piece by piece: each plain run summed
// glyph by glyph as ImGui sums it, and the runs added in order. Appending to a line therefore
// costs only the appended bytes.
class LineWidth {
 public:
  LineWidth(float size, FontFace face) : size_(size) {
    const FontChoice fc = choose(size, face);
    font_ = fc.font;
    glyphScale_ = fc.pixelSize / fc.font->FontSize;
    unit_ = fonts().scale;
  }
  void append(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
      char32_t code = 0;
      size_t next = i + decodeUtf8(s, i, &code);
      if (isEmoji(code)) {
        endRun();
        total_ += emojiAdvance(size_);
        if (s.substr(next, 3) == "\xEF\xB8\x8F") next += 3;
      } else if (code != '\r') {
        const auto c = static_cast<int>(code);
        runPx_ +=
            (c < font_->IndexAdvanceX.Size ? font_->IndexAdvanceX[c] : font_->FallbackAdvanceX) *
            glyphScale_;
        inRun_ = true;
      }
      i = next;
    }
  }
  float width() const { return inRun_ ? total_ + runPx_ / unit_ : total_; }

 private:
  void endRun() {
    if (inRun_) total_ += runPx_ / unit_;
    runPx_ = 0;
    inRun_ = false;
  }
  ImFont* font_;
  float size_, glyphScale_, unit_;
  float total_ = 0, runPx_ = 0;
  bool inRun_ = false;
};

}  // namespace

std::vector<std::string> wrap(std::string_view utf8, float size, FontFace face, float width) {
  std::vector<std::string> out;
  const LineWidth none(size, face);
  for (auto para : splitLines(utf8)) {
    std::string line;
    LineWidth lineWidth = none;
    size_t i = 0;
    while (i <= para.size()) {
      size_t sp = para.find(' ', i);
      if (sp == std::string_view::npos) sp = para.size();
      const std::string_view word = para.substr(i, sp - i);
      if (line.empty()) {
        line = word;
        lineWidth = none;
        lineWidth.append(word);
      } else {
        LineWidth longer = lineWidth;
        longer.append(" ");
        longer.append(word);
        if (longer.width() <= width) {
          line.append(" ").append(word);
          lineWidth = longer;
        } else {
          out.push_back(std::move(line));
          line = std::string(word);
          lineWidth = none;
          lineWidth.append(word);
        }
      }
      i = sp + 1;
    }
    out.push_back(std::move(line));
  }
  return out;
}

// ---- emoji ----------------------------------------------------------------------------------

const EmojiAtlas& emojiAtlas() {
  static const EmojiAtlas* atlas = [] {
    auto* a = new EmojiAtlas();
    auto png = pelloran::embedded::emojiAtlasPng();
    int channels = 0;
    a->pixels =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                              static_cast<int>(png.size()), &a->width, &a->height, &channels, 4);
    return a;
  }();
  return *atlas;
}

bool emojiCell(char32_t codepoint, float* u0, float* v0, float* u1, float* v1) {
  const auto& a = emojiAtlas();
  if (!a.pixels || a.width == 0) return false;
  for (size_t i = 0; i < std::size(emoji::kCodepoints); ++i) {
    if (emoji::kCodepoints[i] != codepoint) continue;
    const float cell = static_cast<float>(emoji::kCell);
    *u0 = static_cast<float>(i) * cell / static_cast<float>(a.width);
    *u1 = (static_cast<float>(i) + 1) * cell / static_cast<float>(a.width);
    *v0 = 0;
    *v1 = cell / static_cast<float>(a.height);
    return true;
  }
  return false;
}

}  // namespace tk::text
