/*
 * Implements the drawn primitives: text, rectangles, gradients and images. Text keeps its font
 * settings in a TextBlock, whose lines, unwrapped size and widest word are each measured on demand
 * and reused while their kept epoch matches measureEpoch(). Setters that change a TextBlock
 * property clear those epochs and report a resize. drawText and elide are shared free functions
 * that take their font from the current theme at each call, and Text draws through them.
 */
#include "toolkit/canvas.h"

#include <stb_image.h>

#include <algorithm>
#include <cfloat>

#include "toolkit/text.h"

namespace tk {

// ---- TextBlock ----------------------------------------------------------------------------

namespace detail {

// Zeroes the epoch kept for each cache, the value fresh() compares with measureEpoch() before
// lines_, whole_ or widest_ is reused.
void TextBlock::reset() {
  linesEpoch_ = wholeEpoch_ = widestEpoch_ = 0;
}

bool TextBlock::fresh(unsigned kept) const {
  return kept == measureEpoch();
}

FontFace TextBlock::face() const {
  return currentTheme().font(style);
}

float TextBlock::lineHeight() const {
  return text::lineHeight(size, face());
}

const std::vector<std::string>& TextBlock::lines(float width) const {
  // Reused when the epoch still matches and either the width is the one it was built for, or the
  // text neither wraps nor truncates, since then the width changes nothing.
  if (fresh(linesEpoch_) &&
      (linesWidth_ == width || (wrapping == Wrapping::Off && truncation == Truncation::Off)))
    return lines_;
  // Word breaks at this width; Ellipsis keeps one elided line; otherwise wrapping at FLT_MAX
  // leaves only the text's own line breaks.
  if (wrapping == Wrapping::Word)
    lines_ = text::wrap(text, size, face(), width);
  else if (truncation == Truncation::Ellipsis)
    lines_ = {elide(text, size, style, width)};
  else
    lines_ = text::wrap(text, size, face(), FLT_MAX);
  linesWidth_ = width;
  linesEpoch_ = measureEpoch();
  return lines_;
}

float TextBlock::unwrappedHeight() const {
  // One line per newline plus one: a text with one newline, at a line height of 16, is 32 high.
  const auto breaks = std::count(text.begin(), text.end(), '\n');
  return static_cast<float>(breaks + 1) * lineHeight();
}

Size TextBlock::whole() const {
  if (!fresh(wholeEpoch_)) {
    whole_ = text::measure(text, size, face());
    wholeEpoch_ = measureEpoch();
  }
  return whole_;
}

float TextBlock::widestWord() const {
  if (!fresh(widestEpoch_)) {
    widest_ = 0;
    // Wrapping at width 0 gives the words one per line; the widest measured one is the least width
    // a wrapping text can take.
    for (const auto& word : text::wrap(text, size, face(), 0))
      widest_ = std::max(widest_, text::measure(word, size, face()).width);
    widestEpoch_ = measureEpoch();
  }
  return widest_;
}

void TextBlock::drawLines(Painter& p, float x, float top, float width, Color color,
                          Alignment alignment) const {
  const float lh = lineHeight();
  for (const auto& line : lines(width)) {
    drawText(p, {x, top, width, lh}, line, size, style, color, alignment);
    top += lh;
  }
}

}  // namespace detail

// ---- Text ---------------------------------------------------------------------------------

std::shared_ptr<Text> Text::create(std::string text, Color color) {
  auto t = std::make_shared<Text>();
  t->block_.text = std::move(text);
  t->color_ = color;
  // Read once here, so installing a later theme leaves this size as it is.
  t->block_.size = themeSize("text");
  return t;
}

void Text::setColor(Color c) {
  update(color_, c);
}
void Text::setTextSize(float s) {
  setBlock(&detail::TextBlock::size, s);
}
void Text::setTruncation(Truncation t) {
  setBlock(&detail::TextBlock::truncation, t);
}

std::vector<std::string> Text::lines() const {
  // The plain case returns the text as one string with any newlines still inside, not split the
  // way TextBlock::lines splits them.
  if (block_.wrapping == Wrapping::Off && block_.truncation == Truncation::Off)
    return {block_.text};
  return block_.lines(bounds().width);
}

Size Text::measureMinSize() const {
  if (block_.wrapping == Wrapping::Word) return {block_.widestWord(), block_.unwrappedHeight()};
  const Size whole = block_.whole();
  // Ellipsis lets the text shrink to the width of "…" alone: a 200-wide text with a 10-wide
  // ellipsis asks for 10, at its full height.
  if (block_.truncation == Truncation::Ellipsis)
    return {std::min(whole.width, text::measure("\u2026", block_.size, block_.face()).width),
            whole.height};
  return whole;
}

float Text::measureHeightForWidth(float width) const {
  if (block_.wrapping != Wrapping::Word) return minSize().height;
  // Line count at this width times line height: three lines at 16 ask for 48.
  return static_cast<float>(block_.lines(width).size()) * block_.lineHeight();
}

void Text::draw(Painter& p) const {
  const Rect b = bounds();
  if (block_.wrapping == Wrapping::Off && block_.truncation == Truncation::Off) {
    drawText(p, b, block_.text, block_.size, block_.style, color_, alignment_);
    return;
  }
  const float lh = block_.lineHeight();
  // One line keeps the vertical centring of an unwrapped text; more start at the top.
  const float top = block_.lines(b.width).size() == 1 ? b.y + (b.height - lh) / 2 : b.y;
  block_.drawLines(p, b.x, top, b.width, color_, alignment_);
}

std::string elide(std::string_view text, float size, TextStyle style, float width) {
  const FontFace face = currentTheme().font(style);
  // Empty text and text that fits come back unchanged, which also means starts below is never
  // empty.
  if (text.empty() || text::measure(text, size, face).width <= width) return std::string(text);
  // Character starts, then the longest prefix that fits with the ellipsis (widths only grow).
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  auto with = [&](size_t n) { return std::string(text.substr(0, starts[n])) + "\u2026"; };
  // hi is one below the character count because the whole text is known not to fit; lo 0 means "…"
  // alone, which is returned even when it is wider than width.
  size_t lo = 0, hi = starts.size() - 1;
  while (lo < hi) {
    // Rounding mid up makes lo = mid always shrink the range. For "Hello" where "Hel…" fits: range
    // 0..4, mid 2 fits so lo 2; mid 3 fits so lo 3; mid 4 fails so hi 3; three characters are
    // kept.
    const size_t mid = (lo + hi + 1) / 2;
    if (text::measure(with(mid), size, face).width <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  // Not a blank before the ellipsis.
  std::string out(text.substr(0, starts[lo]));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out + "\u2026";
}

void drawText(Painter& p, Rect b, std::string_view text, float size, TextStyle style, Color color,
              Alignment alignment) {
  const FontFace face = currentTheme().font(style);
  const float lh = text::lineHeight(size, face);
  // Centred vertically in the area the layout gives (a tagline in a tall header row).
  const auto lines = 1 + std::count(text.begin(), text.end(), '\n');
  // An area 40 high holding two lines of 16 starts drawing at y + 4.
  float y = b.y + (b.height - static_cast<float>(lines) * lh) / 2;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    std::string_view line =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    auto pieces = text::runs(line, size, face);
    float w = 0;
    for (const auto& r : pieces) w += r.width;
    float x = b.x;
    // Runs are summed first so the whole line can be aligned: Center splits the spare width,
    // Trailing puts all of it before the line.
    if (alignment == Alignment::Center) x += (b.width - w) / 2;
    if (alignment == Alignment::Trailing) x += b.width - w;
    for (const auto& r : pieces) {
      if (r.emoji) {
        // An emoji is a square no larger than the line height, centred in the width its run
        // reserves.
        const float side = std::min(r.width, lh);
        p.emoji({x + (r.width - side) / 2, y + (lh - side) / 2, side, side}, r.emoji);
      } else {
        p.text({x, y}, r.text, size, face, color);
      }
      x += r.width;
    }
    y += lh;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

// ---- Rectangle ----------------------------------------------------------------------------

std::shared_ptr<Rectangle> Rectangle::create(Color fill) {
  auto r = std::make_shared<Rectangle>();
  r->fill_ = fill;
  return r;
}
void Rectangle::setFill(Color c) {
  update(fill_, c);
}
void Rectangle::setCornerRadius(float r) {
  update(radius_, r);
}
void Rectangle::setMinSize(Size s) {
  updateSize(min_, s);
}
void Rectangle::draw(Painter& p) const {
  p.fillRect(bounds(), fill_, radius_);
}

// ---- LinearGradient -----------------------------------------------------------------------

std::shared_ptr<LinearGradient> LinearGradient::create(Color start, Color end, float angleDegrees) {
  auto g = std::make_shared<LinearGradient>();
  g->start_ = start;
  g->end_ = end;
  g->angle_ = angleDegrees;
  return g;
}
void LinearGradient::setColors(Color start, Color end) {
  update(start_, start);
  update(end_, end);
}
void LinearGradient::setMinSize(Size s) {
  updateSize(min_, s);
}
void LinearGradient::draw(Painter& p) const {
  p.gradient(bounds(), start_, end_, angle_);
}

// ---- Image --------------------------------------------------------------------------------

std::shared_ptr<Image> Image::create(ResourcePtr resource) {
  auto img = std::make_shared<Image>();
  img->resource_ = std::move(resource);
  if (img->resource_) {
    int w = 0, h = 0, n = 0;
    const auto& c = img->resource_->content;
    // Reads only the image header for width and height; when that fails picture_ stays 0 x 0 and
    // pictureRect falls back to the whole bounds.
    if (stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(c.data()),
                              static_cast<int>(c.size()), &w, &h, &n))
      img->picture_ = {static_cast<float>(w), static_cast<float>(h)};
  }
  return img;
}
void Image::setFillMode(FillMode m) {
  update(mode_, m);
}
void Image::setMinSize(Size s) {
  updateSize(min_, s);
}

Rect Image::pictureRect() const {
  const Rect b = bounds();
  if (mode_ == FillMode::Stretch || picture_.width <= 0 || picture_.height <= 0) return b;
  // Contain scales by the smaller ratio and centres: bounds 200 x 100 and a 400 x 400 picture give
  // k 0.25, a 100 x 100 picture at x + 50.
  const float k = std::min(b.width / picture_.width, b.height / picture_.height);
  const float w = picture_.width * k, h = picture_.height * k;
  return {b.x + (b.width - w) / 2, b.y + (b.height - h) / 2, w, h};
}

void Image::draw(Painter& p) const {
  if (resource_) p.image(pictureRect(), resource_);
}

}  // namespace tk
