#include "ui/theme.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/canvas.h"
#include "toolkit/recording_painter.h"

namespace {

using pelloran::ui::kestovaTheme;
using tk::Color;
using tk::ThemeVariant;

struct Named {
  const char* name;
  Color color;
};

constexpr Named kAnswered[] = {
    {"background", {0x0B, 0x13, 0x20, 255}},
    {"button", {0x1F, 0x2A, 0x40, 255}},
    {"disabled", {0x8A, 0x9A, 0xB8, 255}},
    {"disabledButton", {0x32, 0x3E, 0x58, 255}},
    {"error", {0xDC, 0x26, 0x26, 255}},
    {"focus", {0xE5, 0xA2, 0x3A, 255}},
    {"foreground", {0xE2, 0xE8, 0xF2, 255}},
    {"foregroundOnPrimary", {0x14, 0x18, 0x24, 255}},
    {"headerBackground", {0x17, 0x20, 0x33, 255}},
    {"hover", {0x29, 0x36, 0x50, 255}},
    {"hyperlink", {0xE5, 0xA2, 0x3A, 255}},
    {"inputBackground", {0x12, 0x1A, 0x2A, 255}},
    {"inputBorder", {0x32, 0x3E, 0x58, 255}},
    {"menuBackground", {0x17, 0x20, 0x33, 255}},
    {"overlayBackground", {0x17, 0x20, 0x33, 255}},
    {"placeholder", {0x8A, 0x9A, 0xB8, 255}},
    {"pressed", {0x32, 0x46, 0x69, 255}},
    {"primary", {0xE5, 0xA2, 0x3A, 255}},
    {"scrollBar", {0x3C, 0x4A, 0x64, 255}},
    {"selection", {0x32, 0x46, 0x69, 255}},
    {"separator", {0x32, 0x3E, 0x58, 255}},
    {"shadow", {0x00, 0x00, 0x00, 100}},
    {"success", {0x46, 0xC3, 0x91, 255}},
    {"warning", {0xD9, 0xAF, 0x32, 255}},
};

TEST(KestovaTheme, AnswersEveryListedColourTheSameInBothVariants) {
  kestovaTheme theme;
  EXPECT_EQ(std::size(kAnswered), 24u);
  for (const auto& [name, color] : kAnswered) {
    EXPECT_EQ(theme.color(name, ThemeVariant::Dark), color) << name;
    EXPECT_EQ(theme.color(name, ThemeVariant::Light), color) << name;
  }
}

TEST(KestovaTheme, ShadowIsTheOnlyTranslucentAnswer) {
  kestovaTheme theme;
  for (const auto& [name, color] : kAnswered)
    EXPECT_EQ(theme.color(name, ThemeVariant::Dark).a == 255, std::string(name) != "shadow")
        << name;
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
  // The fallback differs from the listed answer, so the case check above means something.
  EXPECT_NE(theme.color("Background", ThemeVariant::Dark), pelloran::ui::ColorBackground);
}

TEST(KestovaTheme, SizesListedAndFallingBack) {
  kestovaTheme theme;
  const std::pair<const char*, float> sizes[] = {
      {"text", 13},           {"padding", 6},      {"innerPadding", 8}, {"helperText", 11},
      {"subHeadingText", 16}, {"headingText", 22}, {"inputRadius", 6},  {"selectionRadius", 6},
  };
  for (const auto& [name, value] : sizes) EXPECT_EQ(theme.size(name), value) << name;
  for (const char* name : {"windowTitleBarHeight", "Text", "scrollBar"})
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
  tk::setCurrentTheme(std::make_shared<kestovaTheme>());
  auto text = tk::Text::create("x", {});
  EXPECT_EQ(text->textSize(), 13);
  EXPECT_EQ(tk::themeSize("padding"), 6);
  EXPECT_EQ(tk::themeColor("button"), pelloran::ui::ColorSurface);
}

TEST(Palette, AccentAndPoorAreAnsweredUnderNoName) {
  kestovaTheme theme;
  for (const auto& [name, color] : kAnswered) {
    EXPECT_NE(color, pelloran::ui::ColorAccent) << name;
    EXPECT_NE(color, pelloran::ui::ColorPoor) << name;
  }
}

}  // namespace
