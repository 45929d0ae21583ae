/*
 * Tests single widgets and the text helpers. Most tests create a widget, place it in a rectangle,
 * paint it into a RecordingPainter and check the kind, colour, text or position of each recorded
 * call. Expected colours come from the default theme's dark variant. The text tests also call
 * measure, elide and wrap directly and compare their results with what a Text widget draws.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "recording_painter.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace {

using tk::testing::RecordingPainter;

// The expected colour for a theme name, looked up in the default theme's dark variant.
tk::Color dark(const char* name) {
  return tk::defaultTheme().color(name, tk::ThemeVariant::Dark);
}

TEST(Button, FillAndTextFollowStateAndImportance) {
  auto b = tk::Button::create("Run test", nullptr);
  EXPECT_EQ(b->fillColorName(), "button");
  EXPECT_EQ(b->textColorName(), "foreground");
  b->hoverChanged(true);
  EXPECT_EQ(b->fillColorName(), "hover");
  b->mouseDown({});
  EXPECT_EQ(b->fillColorName(), "pressed");
  // Releasing and leaving hover clears the pressed state, so the importance change alone decides
  // the next fill.
  b->mouseUp({}, false);
  b->hoverChanged(false);
  b->setImportance(tk::Importance::High);
  EXPECT_EQ(b->fillColorName(), "primary");
  EXPECT_EQ(b->textColorName(), "foregroundOnPrimary");
  b->disable();
  EXPECT_EQ(b->fillColorName(), "disabledButton");
  EXPECT_EQ(b->textColorName(), "disabled");

  b->place({0, 0, 120, 40});
  RecordingPainter p;
  b->paint(p);
  // The fill rectangle is drawn first and the label text last.
  ASSERT_FALSE(p.drawn.empty());
  EXPECT_EQ(p.drawn[0].kind, "rect");
  EXPECT_EQ(p.drawn[0].color, dark("disabledButton"));
  EXPECT_EQ(p.drawn.back().kind, "text");
  EXPECT_EQ(p.drawn.back().color, dark("disabled"));
}

// Only a release that is inside, on an enabled button, counts as a tap; tap() on a disabled button
// does nothing either.
TEST(Button, TapsOnlyWhenEnabledAndReleasedInside) {
  int taps = 0;
  auto b = tk::Button::create("Go", [&] { ++taps; });
  b->mouseDown({});
  b->mouseUp({}, true);
  EXPECT_EQ(taps, 1);
  b->mouseDown({});
  b->mouseUp({}, false);  // dragged off before release
  EXPECT_EQ(taps, 1);
  b->disable();
  b->tap();
  b->mouseDown({});
  b->mouseUp({}, true);
  EXPECT_EQ(taps, 1);
  b->enable();
  b->tap();
  EXPECT_EQ(taps, 2);
}

TEST(ProgressBarInfinite, SweepsInPrimaryOnlyWhileRunning) {
  auto bar = tk::ProgressBarInfinite::create();
  bar->place({0, 0, 300, 8});
  RecordingPainter p;
  // The recorded time drives the sweep, so the bar is drawn at a known point instead of the wall
  // clock.
  p.time = 0.8;  // half way through a sweep
  bar->paint(p);
  // Two calls: the track first, then the moving segment in primary, which is away from the left
  // edge at this time.
  ASSERT_EQ(p.drawn.size(), 2u);
  EXPECT_EQ(p.drawn[1].color, dark("primary"));
  EXPECT_GT(p.drawn[1].rect.x, 0);
  EXPECT_TRUE(p.animated);

  bar->stop();
  RecordingPainter stopped;
  bar->paint(stopped);
  EXPECT_EQ(stopped.drawn.size(), 1u);  // the track only
  EXPECT_FALSE(stopped.animated);
  EXPECT_FALSE(bar->running());
}

TEST(Text, StartsAtTheThemeTextSizeAndDrawsEmojiInline) {
  // The leading emoji becomes an emoji call, and the rest of the line is one text call in the
  // given colour.
  auto t = tk::Text::create("\xE2\xAD\x90 fastest", {1, 2, 3, 255});  // ⭐
  EXPECT_EQ(t->textSize(), tk::defaultTheme().size("text"));
  t->place({0, 0, 200, t->minSize().height});
  RecordingPainter p;
  t->paint(p);
  ASSERT_EQ(p.drawn.size(), 2u);
  EXPECT_EQ(p.drawn[0].kind, "emoji");
  EXPECT_EQ(p.drawn[0].emoji, U'\u2B50');
  EXPECT_EQ(p.drawn[1].text, " fastest");
  EXPECT_EQ(p.drawn[1].color, (tk::Color{1, 2, 3, 255}));
}

TEST(Text, MeasuresWiderForLongerAndBiggerText) {
  auto a = tk::Text::create("Wi-Fi", {});
  // Adding characters must widen the measurement.
  auto b = tk::Text::create("Wi-Fi \xC2\xB7 Internet", {});  // U+00B7
  EXPECT_GT(a->minSize().width, 10);
  EXPECT_GT(b->minSize().width, a->minSize().width);
  const float h13 = a->minSize().height;
  a->setTextSize(22);
  // At 22 the height is expected to grow by more than half of the height at the theme's text size.
  EXPECT_GT(a->minSize().height, h13 * 1.5f);
  // A cut-off sequence at the end is measured, not read past.
  EXPECT_GT(tk::Text::create("ab\xF0\x9F", {})->minSize().width, 0);
  // Emoji above U+FFFF count as one inline picture, not as unknown characters.
  auto e = tk::Text::create("\xF0\x9F\x93\xA1", {});  // U+1F4E1
  // A single character above U+FFFF draws as one emoji call, not as text.
  RecordingPainter p;
  e->place({0, 0, 50, 20});
  e->paint(p);
  ASSERT_EQ(p.drawn.size(), 1u);
  EXPECT_EQ(p.drawn[0].emoji, U'\U0001F4E1');
}

TEST(Alignment, TrailingTextEndsAtTheRightEdge) {
  auto t = tk::Text::create("v3.4.97", {});
  t->setAlignment(tk::Alignment::Trailing);
  const float w = t->minSize().width;
  t->place({0, 0, 500, 20});
  RecordingPainter p;
  t->paint(p);
  ASSERT_EQ(p.drawn.size(), 1u);
  // Trailing text starts at the right edge minus its own measured width: 500 - w.
  EXPECT_FLOAT_EQ(p.drawn[0].rect.x, 500 - w);
}

TEST(Icon, WarningIconComesFromTheThemeInItsColour) {
  ASSERT_NE(tk::defaultTheme().icon("warning"), nullptr);
  auto icon = tk::Icon::create("warning");
  icon->place({0, 0, 20, 20});
  RecordingPainter p;
  icon->paint(p);
  ASSERT_EQ(p.drawn.size(), 1u);
  EXPECT_EQ(p.drawn[0].color, dark("warning"));
}

TEST(Image, ContainKeepsTheAspectRatioCentred) {
  // A 4x1 picture's PNG header is all that contain mode needs.
  static const unsigned char png[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0,
                                      13,   'I', 'H', 'D', 'R',  0,    0,    0,    4, 0, 0,
                                      0,    1,   8,   6,   0,    0,    0,    0,    0, 0, 0};
  // The bytes are wrapped in a Resource that the Image reads its picture size from.
  auto res = std::make_shared<tk::Resource>(
      tk::Resource{"p.png", {reinterpret_cast<const char*>(png), sizeof png}});
  auto img = tk::Image::create(res);
  img->setFillMode(tk::FillMode::Contain);
  img->place({0, 0, 120, 28});
  EXPECT_EQ(img->pictureSize(), (tk::Size{4, 1}));
  // Contain scales the 4x1 picture by the height: 28 high makes it 112 wide, and centring it in
  // 120 leaves 4 on each side.
  EXPECT_EQ(img->pictureRect(), (tk::Rect{4, 0, 112, 28}));
}

TEST(Gradient, PassesColoursAndAngleToThePainter) {
  // The painter records only the start colour in color, so the check below covers that one.
  auto g = tk::LinearGradient::create({1, 1, 1, 255}, {2, 2, 2, 255}, 270);
  g->setMinSize({0, 64});
  EXPECT_EQ(g->minSize(), (tk::Size{0, 64}));
  g->place({0, 0, 100, 64});
  RecordingPainter p;
  g->paint(p);
  ASSERT_EQ(p.drawn.size(), 1u);
  EXPECT_EQ(p.drawn[0].kind, "gradient");
  EXPECT_EQ(p.drawn[0].color, (tk::Color{1, 1, 1, 255}));
}

TEST(HitTest, FindsTheFrontMostVisibleButton) {
  auto under = tk::Button::create("a", nullptr);
  auto over = tk::Button::create("b", nullptr);
  auto stack = tk::Stack::create({under, over});
  stack->place({0, 0, 100, 40});
  // In a Stack the later child is in front, and a hidden child is skipped; a point outside every
  // child gives nullptr.
  EXPECT_EQ(stack->hitTest({5, 5}), over.get());
  over->hide();
  EXPECT_EQ(stack->hitTest({5, 5}), under.get());
  EXPECT_EQ(stack->hitTest({500, 5}), nullptr);
}

}  // namespace

namespace {

// Whether any recorded call of this kind used exactly this colour.
bool drewColour(const tk::testing::RecordingPainter& p, const char* kind, tk::Color c) {
  for (const auto& d : p.drawn)
    if (d.kind == kind && d.color == c) return true;
  return false;
}

TEST(ThemeColours, SeparatorTabsAndScrollBarDrawInTheirThemeColours) {
  RecordingPainter p;
  auto sep = tk::Separator::create();
  sep->place({0, 0, 100, 1});
  sep->paint(p);
  EXPECT_TRUE(drewColour(p, "rect", dark("separator")));

  RecordingPainter tabsPainter;
  auto tabs = tk::AppTabs::create({{"Wi-Fi", nullptr}, {"My Network", nullptr}});
  tabs->place({0, 0, 400, 300});
  tabs->paint(tabsPainter);
  // The selected tab's title and its underline are in "primary", the other title is not.
  const tk::Rect first = tabs->tabRect(0);
  bool underline = false;
  for (const auto& d : tabsPainter.drawn)
    if (d.kind == "rect" && d.color == dark("primary") && d.rect.x == first.x &&
        d.rect.width == first.width)
      underline = true;
  EXPECT_TRUE(underline);
  int primaryTitles = 0;
  for (const auto& d : tabsPainter.drawn)
    if (d.kind == "text") primaryTitles += d.color == dark("primary") ? 1 : 0;
  EXPECT_EQ(primaryTitles, 1);

  RecordingPainter scrollPainter;
  auto tall = tk::Rectangle::create({});
  tall->setMinSize({10, 1000});
  auto scroll = tk::VScroll::create(tall);
  scroll->place({0, 0, 100, 100});
  scroll->paint(scrollPainter);
  EXPECT_TRUE(drewColour(scrollPainter, "rect", dark("scrollBar")));
}

}  // namespace

namespace {

TEST(Text, EllipsisKeepsTheLongestStartThatFitsAndNeverSplitsACharacter) {
  const tk::TextStyle mono{.monospace = true};
  const std::string host = "\xC3\xA9t\xC3\xA9.very-long-host-name.example.com";  // é at 0 and 3
  const float whole = tk::text::measure(host, 12, tk::FontFace::Mono).width;
  // A string that already fits comes back unchanged, and an empty string stays empty even at a
  // negative width.
  EXPECT_EQ(tk::elide(host, 12, mono, whole), host);  // fits: unchanged
  EXPECT_EQ(tk::elide("", 12, mono, -1), "");
  // From just too narrow down to 1 px; each cut must end in the ellipsis after a prefix of the
  // original.
  for (float width : {whole - 1, whole / 2, 20.0f, 1.0f}) {
    SCOPED_TRACE(width);
    const std::string cut = tk::elide(host, 12, mono, width);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
    const std::string start = cut.substr(0, cut.size() - 3);
    // rfind with position 0 tells whether start is a prefix of host.
    EXPECT_EQ(host.rfind(start, 0), 0u);
    // Whole characters only: the start never ends inside é.
    if (!start.empty()) {
      // 0xC3 is the first byte of é, so a cut right after it would split the character.
      EXPECT_NE(static_cast<unsigned char>(start.back()), 0xC3);
    }
    // The best-fit checks run only from 20 px up; narrower widths check only the form of the
    // result.
    if (width >= 20) {
      EXPECT_LE(tk::text::measure(cut, 12, tk::FontFace::Mono).width, width);
      // One more character would not fit.
      const std::string longer = host.substr(0, start.size() + 1) + "\xE2\x80\xA6";
      EXPECT_GT(tk::text::measure(longer, 12, tk::FontFace::Mono).width, width);
    }
  }
  // A truncating text asks only for the ellipsis and draws the cut line.
  auto t = tk::Text::create(host, {});
  t->setStyle(mono);
  t->setTextSize(12);
  t->setTruncation(tk::Truncation::Ellipsis);
  // With ellipsis truncation the minimum width is far below the whole host name.
  EXPECT_LT(t->minSize().width, 20);
  t->place({0, 0, whole / 2, 20});
  RecordingPainter p;
  t->paint(p);
  ASSERT_EQ(p.drawn.size(), 1u);
  // The painted line equals elide's result for the placed width.
  EXPECT_EQ(p.drawn[0].text, tk::elide(host, 12, mono, whole / 2));
}

TEST(Text, WordWrapAsksForItsWidestWordAndGrowsDownwards) {
  auto t = tk::Text::create("Sites would feel snappier on Cloudflare with wrapping.", {});
  t->setTextSize(12);
  t->setStyle({.italic = true});
  t->setWrapping(tk::Wrapping::Word);
  const float widest = tk::text::measure("Cloudflare", 12, tk::FontFace::Italic).width;
  // The word-wrapped minimum width is that of the widest word, so no word ever has to be split.
  EXPECT_FLOAT_EQ(t->minSize().width, widest);
  const float line = tk::text::lineHeight(12, tk::FontFace::Italic);
  // At 2000 the whole sentence fits on one line, so the height is one line.
  EXPECT_FLOAT_EQ(t->heightForWidth(2000), line);
  EXPECT_GE(t->heightForWidth(widest), 6 * line);  // about a word a line
  auto column = tk::VBox::create({t});
  column->place({0, 0, 120, 500});
  // The lines are read after the VBox has placed the text at 120 wide, and the text's height
  // follows their count.
  const auto lines = t->lines();
  EXPECT_GT(lines.size(), 2u);
  EXPECT_FLOAT_EQ(t->bounds().height, static_cast<float>(lines.size()) * line);
  RecordingPainter p;
  t->paint(p);
  ASSERT_EQ(p.drawn.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(p.drawn[i].text, lines[i]);
    // Line i is drawn i line heights below the top.
    EXPECT_FLOAT_EQ(p.drawn[i].rect.y, static_cast<float>(i) * line);
    EXPECT_LE(tk::text::measure(lines[i], 12, tk::FontFace::Italic).width, 120);
  }
}

}  // namespace

namespace {

// Wrapping is greedy at blanks: every line fits its width (or is one word too long for it), and
// no line could have taken the first word of the next. Checked on a long paragraph with accents,
// punctuation and inline emoji, from no width at all to unbounded.
TEST(TextWrap, EveryLineFitsAndTakesEveryWordThatFits) {
  const std::string sentence =
      "The router answers \xE2\xAD\x90 every second, r\xC3\xA9seau a reply \xF0\x9F\x93\xBATV "
      "within milliseconds.";
  std::string para = sentence;
  // The paragraph is 51 copies of the sentence, joined by single blanks.
  for (int i = 0; i < 50; ++i) para += " " + sentence;
  const auto width = [](const std::string& s) {
    return tk::text::measure(s, 13, tk::FontFace::Regular).width;
  };
  // The widths run from zero, where every word is too wide, up to unbounded, where everything fits
  // on one line.
  for (float room : {0.0f, 40.0f, 123.5f, 560.0f, FLT_MAX}) {
    SCOPED_TRACE(room);
    const auto lines = tk::text::wrap(para, 13, tk::FontFace::Regular, room);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
      joined += (i ? " " : "") + lines[i];
      // Only lines that contain a blank must fit; a single word too long for the width stands
      // alone.
      if (lines[i].find(' ') != std::string::npos) {
        EXPECT_LE(width(lines[i]), room) << lines[i];
      }
      if (i + 1 < lines.size()) {
        // The next line's first word; adding it to this line must overflow, or greedy wrapping
        // would have taken it.
        const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(width(lines[i] + " " + next), room) << lines[i];
      }
    }
    // Joining with single blanks gives the paragraph back, so wrapping removes only the blanks it
    // breaks at.
    EXPECT_EQ(joined, para);
    if (room == FLT_MAX) {
      EXPECT_EQ(lines.size(), 1u);
    }
  }
  // Line breaks in the text always break.
  EXPECT_EQ(tk::text::wrap("one two\nthree", 13, tk::FontFace::Regular, FLT_MAX),
            (std::vector<std::string>{"one two", "three"}));
}

}  // namespace
