// Text measurement and shaping into runs, shared by drawing and layout. Needs no window or GL
// context: the font atlas is built on the CPU the first time a text is measured.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/theme.h"

struct ImFont;
struct ImFontAtlas;

namespace tk::text {

// A piece of a line: plain text in one font, or one colour emoji.
struct Run {
  std::string_view text;  // the run's bytes within the measured string
  char32_t emoji = 0;     // non-zero for an emoji run
  float width = 0;        // device-independent
};

// Height of one line of text at this size (device-independent units).
float lineHeight(float size, FontFace face);
// Width and height of a text; '\n' starts a new line.
Size measure(std::string_view utf8, float size, FontFace face);
// Splits one line into runs.
std::vector<Run> runs(std::string_view line, float size, FontFace face);
// Breaks a text into lines no wider than width, at blanks where possible.
std::vector<std::string> wrap(std::string_view utf8, float size, FontFace face, float width);

// For the window: the baked font nearest to a size, the pixel size to draw it at, and the atlas.
struct FontChoice {
  ImFont* font = nullptr;
  float pixelSize = 0;
};
FontChoice choose(float size, FontFace face);
ImFontAtlas& atlas();
// Rebuilds the fonts for a monitor content scale (1 by default). Returns true when it changed.
bool setScale(float scale);
float scale();

// The emoji atlas: RGBA pixels and the cell of one emoji in texture coordinates.
struct EmojiAtlas {
  const unsigned char* pixels = nullptr;
  int width = 0, height = 0;
};
const EmojiAtlas& emojiAtlas();
bool emojiCell(char32_t codepoint, float* u0, float* v0, float* u1, float* v1);

}  // namespace tk::text
