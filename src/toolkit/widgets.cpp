// Sections: Label, Button, ProgressBarInfinite, Separator, Icon, Spacer.
#include "toolkit/widgets.h"

#include <algorithm>
#include <cmath>

#include "toolkit/text.h"

namespace tk {
namespace {

// Read on every call, so a newly installed theme's text size applies to the next measurement.
float textSize() {
  return themeSize("text");
}

}  // namespace

// ---- Label --------------------------------------------------------------------------------

std::shared_ptr<Label> Label::create(std::string text) {
  auto l = std::make_shared<Label>();
  l->block_.text = std::move(text);
  return l;
}
// With the default theme's innerPadding of 8, this gives 4 on each side.
float Label::inset() const {
  return themeSize("innerPadding") / 2;
}

const detail::TextBlock& Label::block() const {
  // Called from const methods, it writes the current theme's text size into block_ on every
  // access, so each measurement below goes through block() rather than block_.
  block_.set(&detail::TextBlock::size, textSize());
  return block_;
}

Size Label::measureMinSize() const {
  // A wrapping label asks for no width beyond its insets (8 with the default theme); its height is
  // that of the text unwrapped, and heightForWidth gives the real height.
  if (block().wrapping == Wrapping::Word)
    return {2 * inset(), block().unwrappedHeight() + 2 * inset()};
  const Size t = block().whole();
  return {t.width + 2 * inset(), t.height + 2 * inset()};
}

float Label::measureHeightForWidth(float width) const {
  if (block().wrapping != Wrapping::Word) return minSize().height;
  // The lines are broken at the width left inside the insets; for example, 3 lines of line height
  // 18 give 3 × 18 + 8 = 62.
  const auto n = block().lines(width - 2 * inset()).size();
  return static_cast<float>(n) * block().lineHeight() + 2 * inset();
}

std::vector<std::string> Label::lines() const {
  // Uses the same inner width as draw, so the result matches what is on screen.
  return block().lines(bounds().width - 2 * inset());
}

void Label::draw(Painter& p) const {
  const Rect b = bounds();
  block().drawLines(p, b.x + inset(), b.y + inset(), b.width - 2 * inset(),
                    themeColor("foreground"), alignment_);
}

// ---- Button -------------------------------------------------------------------------------

std::shared_ptr<Button> Button::create(std::string text, std::function<void()> onTapped) {
  auto b = std::make_shared<Button>();
  b->text_ = std::move(text);
  b->onTapped_ = std::move(onTapped);
  return b;
}
void Button::setText(std::string t) {
  updateSize(text_, std::move(t));
}
void Button::setImportance(Importance i) {
  update(importance_, i);
}
void Button::enable() {
  update(enabled_, true);
}
void Button::disable() {
  update(enabled_, false);
  update(pressed_, false);
}

void Button::tap() {
  // Checking enabled_ here too means a test calling tap() on a disabled button does nothing.
  if (enabled_ && onTapped_) onTapped_();
}

// The order sets precedence: disabled beats pressed, and pressed beats High, so a pressed primary
// button shows the pressed tint. Hover only picks the fill for Low and Medium buttons, and Low
// otherwise returns "", which draw treats as no fill.
std::string Button::fillColorName() const {
  if (!enabled_) return "disabledButton";
  if (pressed_) return "pressed";
  if (importance_ == Importance::High) return "primary";
  if (hovered_) return "hover";
  return importance_ == Importance::Low ? "" : "button";
}

std::string Button::textColorName() const {
  if (!enabled_) return "disabled";
  // A pressed High button loses its primary fill, so its text goes back to "foreground".
  if (importance_ == Importance::High && !pressed_) return "foregroundOnPrimary";
  return "foreground";
}

Size Button::measureMinSize() const {
  const float pad = themeSize("innerPadding");
  Size t = text::measure(text_, textSize(), FontFace::Bold);
  // The bold face is used because draw uses bold; for example, text of 50×17 with padding 8 gives
  // 82×33.
  return {t.width + 4 * pad, t.height + 2 * pad};
}

void Button::mouseDown(Position) {
  if (!enabled_) return;
  update(pressed_, true);
}

void Button::mouseUp(Position, bool inside) {
  // Fires only when the press began on this button and ends inside it; releasing outside cancels
  // the press.
  const bool wasPressed = pressed_;
  update(pressed_, false);
  if (wasPressed && inside) tap();
}

bool Button::keyDown(Key k, Modifiers m) {
  // Ctrl or Alt combinations and other keys return false, so they go on to other handlers; Shift
  // is allowed.
  if (!enabled_ || m.ctrl || m.alt || (k != Key::Space && k != Key::Enter)) return false;
  tap();
  return true;
}

void Button::hoverChanged(bool on) {
  update(hovered_, on);
}

void Button::draw(Painter& p) const {
  const Rect b = bounds();
  const float radius = themeSize("inputRadius");
  const std::string fill = fillColorName();
  if (!fill.empty()) p.fillRect(b, themeColor(fill), radius);
  // A hovered high-importance button keeps its primary fill with the hover tint over it.
  if (enabled_ && !pressed_ && hovered_ && importance_ == Importance::High) {
    Color h = themeColor("hover");
    // A fixed alpha of 70 replaces the theme's own hover alpha, so the tint shows over the strong
    // primary fill.
    h.a = 70;
    p.fillRect(b, h, radius);
  }
  drawText(p, b, text_, textSize(), {.bold = true}, themeColor(textColorName()), Alignment::Center);
  // Disabled, it keeps its place in the focus order but shows no ring until enabled again.
  if (focused() && enabled_) drawFocusRing(p, b);
}

// ---- ProgressBarInfinite ------------------------------------------------------------------

std::shared_ptr<ProgressBarInfinite> ProgressBarInfinite::create() {
  return std::make_shared<ProgressBarInfinite>();
}
void ProgressBarInfinite::start() {
  update(running_, true);
}
void ProgressBarInfinite::stop() {
  update(running_, false);
}

Size ProgressBarInfinite::measureMinSize() const {
  return {4 * themeSize("innerPadding"), themeSize("innerPadding")};
}

void ProgressBarInfinite::draw(Painter& p) const {
  const Rect b = bounds();
  // The radius is clamped to half the height, so the rounded ends fit a thin bar.
  const float radius = std::min(themeSize("inputRadius"), b.height / 2);
  p.fillRect(b, themeColor("inputBackground"), radius);
  if (!running_) return;
  // One sweep every 1.6 s: a segment a third of the width slides in from the left and out at
  // the right, clipped to the track.
  const double period = 1.6;
  // The phase runs 0 to 1 over each period; for example, now = 2.0 gives fmod 0.4, and 0.4 / 1.6 =
  // 0.25.
  const float phase = static_cast<float>(std::fmod(p.now(), period) / period);
  const float seg = b.width / 3;
  // At phase 0 the segment sits just left of the track, and at phase 1 just right of it; for
  // example, with a width of 300 (seg 100) and phase 0.25, x0 = b.x − 100 + 0.25 × 400 = b.x.
  const float x0 = b.x - seg + phase * (b.width + seg);
  const float left = std::max(b.x, x0), right = std::min(b.x + b.width, x0 + seg);
  if (right > left) p.fillRect({left, b.y, right - left, b.height}, themeColor("primary"), radius);
  // Reached only while running, so a stopped bar asks for no further frames.
  p.animate(b);
}

// ---- Separator ----------------------------------------------------------------------------

std::shared_ptr<Separator> Separator::create() {
  return std::make_shared<Separator>();
}

Size Separator::measureMinSize() const {
  // Kept at least 1, so a theme thickness of 0 still leaves a visible line.
  const float t = std::max(1.0f, themeSize("separatorThickness"));
  return {t, t};
}

void Separator::draw(Painter& p) const {
  p.fillRect(bounds(), themeColor("separator"), 0);
}

// ---- Icon ---------------------------------------------------------------------------------

std::shared_ptr<Icon> Icon::create(std::string themeIconName) {
  auto i = std::make_shared<Icon>();
  i->name_ = std::move(themeIconName);
  return i;
}

Size Icon::measureMinSize() const {
  const float s = themeSize("iconInline");
  return {s, s};
}

void Icon::draw(Painter& p) const {
  auto glyph = currentTheme().icon(name_);
  // An unknown name draws nothing, but the icon still takes its iconInline room.
  if (!glyph) return;
  const Rect b = bounds();
  const float side = std::min(b.width, b.height);
  // Glyph em at about 80 % of the box, centred.
  drawText(p, b, glyph->glyph, std::round(side * 0.8f), {}, themeColor(glyph->colorName),
           Alignment::Center);
}

// ---- Spacer -------------------------------------------------------------------------------

std::shared_ptr<Spacer> Spacer::create() {
  return std::make_shared<Spacer>();
}

}  // namespace tk
