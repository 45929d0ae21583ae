/*
 * Supplies the toolkit's built-in dark theme and keeps the process-wide current theme.
 * DefaultTheme answers colours, sizes and icons from static tables, and falls back to the
 * foreground colour, a size of 0 or a null icon for names it lacks. setCurrentTheme appends to a
 * vector that is never freed, under a mutex; currentTheme reads its last entry, or the default
 * theme while it is empty. themeColor and themeSize always ask the current theme for the dark
 * variant.
 */
#include "toolkit/theme.h"

#include "toolkit/object.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace tk {
namespace {

// A dark theme of our own. Every name a standard widget asks for is here.
class DefaultTheme final : public Theme {
 public:
  // The variant argument is ignored, so every variant gets this same dark palette.
  Color color(std::string_view name, ThemeVariant) const override {
    // A function-local static is built once, thread-safely, on the first call; its string_view
    // keys point at literals, so they stay valid for the life of the process.
    static const std::unordered_map<std::string_view, Color> colors = {
        {"background", {0x17, 0x17, 0x18, 255}},
        {"button", {0x28, 0x29, 0x2e, 255}},
        {"disabled", {0x39, 0x39, 0x3a, 255}},
        {"disabledButton", {0x28, 0x29, 0x2e, 255}},
        {"error", {0xf4, 0x43, 0x36, 255}},
        {"focus", {0x00, 0x6c, 0xff, 255}},
        {"foreground", {0xf3, 0xf3, 0xf3, 255}},
        {"foregroundOnError", {0x17, 0x17, 0x18, 255}},
        {"foregroundOnPrimary", {0x17, 0x17, 0x18, 255}},
        {"foregroundOnSuccess", {0x17, 0x17, 0x18, 255}},
        {"foregroundOnWarning", {0x17, 0x17, 0x18, 255}},
        {"headerBackground", {0x1b, 0x1b, 0x1b, 255}},
        {"hover", {0xff, 0xff, 0xff, 15}},
        {"hyperlink", {0x00, 0x6c, 0xff, 255}},
        {"inputBackground", {0x20, 0x20, 0x23, 255}},
        {"inputBorder", {0x39, 0x39, 0x3a, 255}},
        {"menuBackground", {0x28, 0x29, 0x2e, 255}},
        {"overlayBackground", {0x18, 0x1d, 0x25, 255}},
        {"placeholder", {0xb2, 0xb2, 0xb2, 255}},
        {"pressed", {0xff, 0xff, 0xff, 30}},
        {"primary", {0x00, 0x6c, 0xff, 255}},
        {"scrollBar", {0xff, 0xff, 0xff, 60}},
        {"scrollBarBackground", {0xff, 0xff, 0xff, 20}},
        {"selection", {0x00, 0x6c, 0xff, 100}},
        {"separator", {0x00, 0x00, 0x00, 255}},
        {"shadow", {0x00, 0x00, 0x00, 102}},
        {"success", {0x43, 0xf4, 0x36, 255}},
        {"warning", {0xff, 0x98, 0x00, 255}},
    };
    auto it = colors.find(name);
    // An unknown name gets the same value as "foreground", so a misspelt name still draws legibly
    // on the dark background.
    return it == colors.end() ? Color{0xf3, 0xf3, 0xf3, 255} : it->second;
  }

  // Monospace is checked first, so a monospace italic style loses its italic: there is no mono
  // italic face, and bold plus monospace gives MonoBold.
  FontFace font(TextStyle style) const override {
    if (style.monospace) return style.bold ? FontFace::MonoBold : FontFace::Mono;
    if (style.bold) return style.italic ? FontFace::BoldItalic : FontFace::Bold;
    return style.italic ? FontFace::Italic : FontFace::Regular;
  }

  std::shared_ptr<const IconGlyph> icon(std::string_view name) const override {
    // Each name maps to one shared glyph, so repeated calls return the same pointer.
    static const std::unordered_map<std::string_view, std::shared_ptr<const IconGlyph>> icons = {
        {"warning", std::make_shared<IconGlyph>(IconGlyph{"\xe2\x9a\xa0", "warning"})},  // U+26A0
        {"error", std::make_shared<IconGlyph>(IconGlyph{"\xe2\x9c\x97", "error"})},      // U+2717
        {"confirm", std::make_shared<IconGlyph>(IconGlyph{"\xe2\x9c\x93", "success"})},  // U+2713
        {"viewRefresh", std::make_shared<IconGlyph>(IconGlyph{"\xe2\x86\xbb", "foreground"})},
    };
    auto it = icons.find(name);
    return it == icons.end() ? nullptr : it->second;
  }

  float size(std::string_view name) const override {
    static const std::unordered_map<std::string_view, float> sizes = {
        {"text", 14},
        {"padding", 6},
        {"innerPadding", 8},
        {"helperText", 11},
        {"subHeadingText", 18},
        {"headingText", 24},
        {"inputRadius", 5},
        {"selectionRadius", 3},
        {"inputBorder", 1},
        {"iconInline", 20},
        {"lineSpacing", 4},
        {"scrollBar", 12},
        {"scrollBarSmall", 3},
        {"separatorThickness", 1},
        {"windowTitleBarHeight", 26},
        {"windowButtonHeight", 16},
        {"windowButtonRadius", 8},
        {"windowButtonIcon", 14},
    };
    auto it = sizes.find(name);
    // An unknown name gives 0, so a misspelt padding name silently becomes no gap at all.
    return it == sizes.end() ? 0.0f : it->second;
  }
};

// Guards installed; setCurrentTheme holds it across both the append and the remeasure.
std::mutex themeMutex;
// Never destroyed, and every theme ever installed is kept: callers hold plain references, and
// workers may still read sizes while the process ends.
std::vector<std::shared_ptr<const Theme>>* installed =
    new std::vector<std::shared_ptr<const Theme>>();

}  // namespace

const Theme& defaultTheme() {
  // Allocated once and never deleted, so the returned reference stays valid even while statics are
  // being destroyed.
  static const DefaultTheme* theme = new DefaultTheme();
  return *theme;
}

const Theme& currentTheme() {
  std::lock_guard lock(themeMutex);
  // The installed theme is kept for the life of the process, so the reference stays valid.
  return installed->empty() ? defaultTheme() : *installed->back();
}

void setCurrentTheme(std::shared_ptr<const Theme> theme) {
  std::lock_guard lock(themeMutex);
  // A null theme is ignored and leaves the current theme in place, without a remeasure.
  if (!theme) return;
  installed->push_back(std::move(theme));
  // Sizes measured with the old theme's fonts and gaps no longer hold.
  detail::remeasureAll();
}

Color themeColor(std::string_view name) {
  // Always the dark variant, whatever the theme offers.
  return currentTheme().color(name, ThemeVariant::Dark);
}
float themeSize(std::string_view name) {
  return currentTheme().size(name);
}

}  // namespace tk
