/*
 * Answers the toolkit's theme queries from two fixed tables, scanned in order for an exact name
 * match. A name that is not listed is passed to the toolkit's default theme. Fonts and icons are
 * always the default theme's.
 */
#include "ui/theme.h"

#include <optional>

namespace pelloran::ui {
namespace {

// Theme colours that are not in the palette.
constexpr tk::Color kPressed{0x32, 0x46, 0x69, 255};
constexpr tk::Color kScrollBar{0x3C, 0x4A, 0x64, 255};
constexpr tk::Color kForegroundOnPrimary{0x14, 0x18, 0x24, 255};
// The only colour in these tables that is not opaque: alpha 100 of 255.
constexpr tk::Color kShadow{0x00, 0x00, 0x00, 100};

struct NamedColor {
  std::string_view name;
  tk::Color color;
};

// Several roles share one colour. "focus", "hyperlink" and "primary" all map to ColorPrimary, and
// "pressed" and "selection" both map to kPressed. Changing a palette entry therefore changes every
// role listed against it.
constexpr NamedColor kColors[] = {
    {"background", ColorBackground},
    {"button", ColorSurface},
    {"disabled", ColorTextMuted},
    {"disabledButton", ColorBorder},
    {"error", ColorError},
    {"focus", ColorPrimary},
    {"foreground", ColorText},
    {"foregroundOnPrimary", kForegroundOnPrimary},
    {"headerBackground", ColorHeader},
    {"hover", ColorHover},
    {"hyperlink", ColorPrimary},
    {"inputBackground", ColorInput},
    {"inputBorder", ColorBorder},
    {"menuBackground", ColorHeader},
    {"overlayBackground", ColorHeader},
    {"placeholder", ColorTextMuted},
    {"pressed", kPressed},
    {"primary", ColorPrimary},
    {"scrollBar", kScrollBar},
    {"selection", kPressed},
    {"separator", ColorBorder},
    {"shadow", kShadow},
    {"success", ColorSuccess},
    {"warning", ColorWarning},
};

struct NamedSize {
  std::string_view name;
  float value;
};

// A listed name replaces the default theme's value for that name. Sizes not listed, and any name
// misspelt here, silently fall through to the default.
constexpr NamedSize kSizes[] = {
    {"text", 13},           {"padding", 6},      {"innerPadding", 8}, {"helperText", 11},
    {"subHeadingText", 16}, {"headingText", 22}, {"inputRadius", 6},  {"selectionRadius", 6},
};

}  // namespace

tk::Color kestovaTheme::color(std::string_view name, tk::ThemeVariant) const {
  for (const auto& c : kColors)
    if (c.name == name) return c.color;
  // The fallback is asked for Dark whatever variant was requested, so an unlisted colour matches
  // the rest of the dark palette.
  return tk::defaultTheme().color(name, tk::ThemeVariant::Dark);
}

tk::FontFace kestovaTheme::font(tk::TextStyle style) const {
  return tk::defaultTheme().font(style);
}

std::shared_ptr<const tk::IconGlyph> kestovaTheme::icon(std::string_view name) const {
  return tk::defaultTheme().icon(name);
}

float kestovaTheme::size(std::string_view name) const {
  for (const auto& s : kSizes)
    if (s.name == name) return s.value;
  return tk::defaultTheme().size(name);
}

}  // namespace pelloran::ui
