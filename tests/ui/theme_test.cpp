#include "ui/theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "toolkit/canvas.h"
#include "toolkit/recording_painter.h"

namespace {

using pelloran::ui::kestovaTheme;
using tk::Color;
using tk::ThemeVariant;

// The colour names this theme answers itself; every other name goes to the default theme.
constexpr std::string_view kAnsweredColours[] = {
    "background",
    "button",
    "disabled",
    "disabledButton",
    "error",
    "focus",
    "foreground",
    "foregroundOnPrimary",
    "headerBackground",
    "hover",
    "hyperlink",
    "inputBackground",
    "inputBorder",
    "menuBackground",
    "overlayBackground",
    "placeholder",
    "pressed",
    "primary",
    "scrollBar",
    "selection",
    "separator",
    "shadow",
    "success",
    "warning",
};

// The size names this theme answers itself.
constexpr std::string_view kAnsweredSizes[] = {
    "text",           "padding",     "innerPadding", "helperText",
    "subHeadingText", "headingText", "inputRadius",  "selectionRadius",
};

// Contrast ratio of two opaque colours, as WCAG 2 defines it.
double luminance(Color c) {
  const auto channel = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double contrast(Color a, Color b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(KestovaTheme, EveryAnsweredColourIsItsOwnAndTheSameInBothVariants) {
  kestovaTheme theme;
  const auto& fallback = tk::defaultTheme();
  for (std::string_view name : kAnsweredColours) {
    const Color dark = theme.color(name, ThemeVariant::Dark);
    // Not the default theme's answer: the name is answered here, not passed on.
    EXPECT_NE(dark, fallback.color(name, ThemeVariant::Dark)) << name;
    EXPECT_EQ(theme.color(name, ThemeVariant::Light), dark) << name;
  }
}

TEST(KestovaTheme, ShadowIsTheOnlyTranslucentAnswer) {
  kestovaTheme theme;
  for (std::string_view name : kAnsweredColours)
    EXPECT_EQ(theme.color(name, ThemeVariant::Dark).a == 255, name != "shadow") << name;
}

// Widgets and the shapes the tabs draw themselves must agree where they sit side by side.
TEST(KestovaTheme, SurfacesAndStatusColoursComeFromThePalette) {
  kestovaTheme theme;
  const std::pair<const char*, Color> cases[] = {
      {"background", pelloran::ui::ColorBackground}, {"button", pelloran::ui::ColorSurface},
      {"foreground", pelloran::ui::ColorText},       {"error", pelloran::ui::ColorError},
      {"warning", pelloran::ui::ColorWarning},       {"success", pelloran::ui::ColorSuccess},
  };
  for (const auto& [name, color] : cases)
    EXPECT_EQ(theme.color(name, ThemeVariant::Dark), color) << name;
}

// Text stays readable on what it is drawn on (WCAG AA: 4.5 for text, 3 for other marks).
TEST(KestovaTheme, TextContrastsWithWhatItIsDrawnOn) {
  kestovaTheme theme;
  const struct {
    const char* text;
    const char* on;
    double least;
  } cases[] = {
      {"foreground", "background", 4.5},
      {"foreground", "button", 4.5},
      {"foreground", "headerBackground", 4.5},
      {"foreground", "menuBackground", 4.5},
      {"foreground", "overlayBackground", 4.5},
      {"foreground", "inputBackground", 4.5},
      {"foreground", "hover", 4.5},
      {"foreground", "pressed", 4.5},
      {"foreground", "selection", 4.5},
      {"foregroundOnPrimary", "primary", 4.5},
      {"placeholder", "inputBackground", 4.5},
      {"hyperlink", "background", 4.5},
      {"error", "background", 3},
      {"warning", "background", 3},
      {"success", "background", 3},
      {"focus", "background", 3},
  };
  for (const auto& c : cases) {
    const double ratio =
        contrast(theme.color(c.text, ThemeVariant::Dark), theme.color(c.on, ThemeVariant::Dark));
    EXPECT_GE(ratio, c.least) << c.text << " on " << c.on;
  }
}

TEST(KestovaTheme, OtherNamesAndOtherCasesComeFromTheDefaultDarkTheme) {
  kestovaTheme theme;
  const auto& fallback = tk::defaultTheme();
  for (const char* name :
       {"Background", "BACKGROUND", "foregroundOnError", "foregroundOnSuccess",
        "foregroundOnWarning", "scrollBarBackground", "primary ", "", "no such colour"}) {
    EXPECT_EQ(theme.color(name, ThemeVariant::Light), fallback.color(name, ThemeVariant::Dark))
        << name;
  }
  // The fallback differs from the answer for the right case, so the check above means something.
  EXPECT_NE(theme.color("Background", ThemeVariant::Dark),
            theme.color("background", ThemeVariant::Dark));
}

TEST(KestovaTheme, SizesAnsweredAndFallingBack) {
  kestovaTheme theme;
  for (std::string_view name : kAnsweredSizes) EXPECT_GT(theme.size(name), 0) << name;
  // Headings read as headings, helper text as smaller than text.
  EXPECT_GT(theme.size("headingText"), theme.size("subHeadingText"));
  EXPECT_GT(theme.size("subHeadingText"), theme.size("text"));
  EXPECT_GT(theme.size("text"), theme.size("helperText"));
  for (const char* name : {"windowTitleBarHeight", "Text", "scrollBar", "no such size"})
    EXPECT_EQ(theme.size(name), tk::defaultTheme().size(name)) << name;
  EXPECT_GT(theme.size("windowTitleBarHeight"), 0);
}

TEST(KestovaTheme, FontsAndIconsAreTheDefaultThemes) {
  kestovaTheme theme;
  for (tk::TextStyle style :
       {tk::TextStyle{}, tk::TextStyle{.bold = true}, tk::TextStyle{.italic = true},
        tk::TextStyle{.monospace = true}, tk::TextStyle{.bold = true, .italic = true}})
    EXPECT_EQ(theme.font(style), tk::defaultTheme().font(style));
  EXPECT_EQ(theme.icon("warning"), tk::defaultTheme().icon("warning"));
  ASSERT_NE(theme.icon("warning"), nullptr);
  // The warning icon is drawn in "warning", which this theme answers.
  EXPECT_EQ(theme.color(theme.icon("warning")->colorName, ThemeVariant::Dark),
            pelloran::ui::ColorWarning);
}

TEST(KestovaTheme, InstalledItStylesNewTextAndWidgets) {
  kestovaTheme theme;
  // Names whose answers differ from the default theme's, so only the installed theme gives them.
  ASSERT_NE(theme.size("text"), tk::defaultTheme().size("text"));
  ASSERT_NE(theme.size("headingText"), tk::defaultTheme().size("headingText"));
  tk::setCurrentTheme(std::make_shared<kestovaTheme>());
  auto text = tk::Text::create("x", {});
  EXPECT_EQ(text->textSize(), theme.size("text"));
  EXPECT_EQ(tk::themeSize("headingText"), theme.size("headingText"));
  EXPECT_EQ(tk::themeColor("button"), pelloran::ui::ColorSurface);
}

// The palette keeps two colours for the tabs' own drawing that no widget is drawn in.
TEST(Palette, AccentAndPoorAreAnsweredUnderNoName) {
  kestovaTheme theme;
  for (std::string_view name : kAnsweredColours) {
    EXPECT_NE(theme.color(name, ThemeVariant::Dark), pelloran::ui::ColorAccent) << name;
    EXPECT_NE(theme.color(name, ThemeVariant::Dark), pelloran::ui::ColorPoor) << name;
  }
}

}  // namespace
