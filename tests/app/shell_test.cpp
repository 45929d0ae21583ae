#include "app/shell.h"

#include <gtest/gtest.h>

#include <functional>

#include "full_window.h"
#include "toolkit/ink.h"
#include "toolkit/recording_painter.h"
#include "ui/theme.h"

namespace {

using namespace pelloran;
using tk::Rect;

class Shell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>()); }
};

// Depth-first search of the tree for the first object of type T matching pred.
template <class T>
std::shared_ptr<T> find(const tk::ObjectPtr& root, std::function<bool(const T&)> pred = {}) {
  if (!root) return nullptr;
  if (auto t = std::dynamic_pointer_cast<T>(root); t && (!pred || pred(*t))) return t;
  for (const auto& c : root->children())
    if (auto hit = find<T>(c, pred)) return hit;
  return nullptr;
}

std::shared_ptr<tk::Rectangle> rectFilled(const tk::ObjectPtr& root, tk::Color c) {
  return find<tk::Rectangle>(root, [c](const tk::Rectangle& r) { return r.fill() == c; });
}

TEST_F(Shell, FramedPanelIsAtLeast80HighWithAFullHeightAccentBar) {
  for (float bodyHeight : {0.0f, 20.0f, 300.0f}) {
    auto body = tk::Rectangle::create({});
    body->setMinSize({10, bodyHeight});
    auto panel = app::framedPanel(app::panelHeading("Connected devices"), body);
    const float h = panel->minSize().height;
    EXPECT_GE(h, 80 + 2 * 6) << bodyHeight;
    panel->place({0, 0, 500, h});
    auto card = rectFilled(panel, ui::ColorSurface);
    auto accent = rectFilled(panel, ui::ColorAccent);
    ASSERT_TRUE(card && accent);
    EXPECT_GE(card->bounds().height, 80);
    // The bar runs the card's whole height along its left edge, 4 wide.
    EXPECT_EQ(accent->bounds(),
              (Rect{card->bounds().x, card->bounds().y, 4, card->bounds().height}));
    EXPECT_EQ(card->bounds(), (Rect{6, 6, 488, h - 12}));
    // Heading and body sit inside the card, right of the bar.
    EXPECT_GT(body->bounds().x, accent->bounds().x + 4);
    EXPECT_LE(body->bounds().y + body->bounds().height, card->bounds().y + card->bounds().height);
  }
}

TEST_F(Shell, PanelHeadingIsBold16InTheTextColour) {
  auto h = app::panelHeading("Internet speed");
  EXPECT_EQ(h->text(), "Internet speed");
  EXPECT_EQ(h->textSize(), 16);
  EXPECT_TRUE(h->style().bold);
  EXPECT_EQ(h->color(), ui::ColorText);
  EXPECT_EQ(h->alignment(), tk::Alignment::Leading);
}

TEST_F(Shell, HeaderAndFooterStretchWithTheWindow) {
  auto tabs = tk::AppTabs::create({{"Wi-Fi", tk::VBox::create()},
                                   {"Internet speed", tk::VBox::create()},
                                   {"My Network", tk::VBox::create()}});
  auto content = app::windowContent(app::headerBar(), app::footerBar(), tabs);
  auto app = tk::App::create(app::kAppID);
  auto window = app->newWindow(app::kWindowTitle);
  window->setContent(content);
  for (float width : {780.0f, 1400.0f}) {
    window->layoutFor({width, 660});
    auto gradient = find<tk::LinearGradient>(content);
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->bounds(), (Rect{6, 6, width - 12, 64}));
    EXPECT_EQ(gradient->start(), ui::ColorHeader);
    EXPECT_EQ(gradient->end(), ui::ColorBackground);
    EXPECT_EQ(gradient->angle(), 270);

    auto logo = find<tk::Image>(content);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->fillMode(), tk::FillMode::Contain);
    EXPECT_EQ(logo->bounds().x, 12);  // window inset + header padding
    EXPECT_EQ(logo->bounds().width, 120);

    auto tagline = find<tk::Text>(content, [](const tk::Text& t) {
      return t.text() == "PELLORAN \xC2\xB7 NETWORK DIAGNOSTICS";
    });
    ASSERT_TRUE(tagline);
    EXPECT_EQ(tagline->bounds().x + tagline->bounds().width, width - 12);
    EXPECT_EQ(tagline->textSize(), 10);
    EXPECT_TRUE(tagline->style().bold);
    EXPECT_EQ(tagline->color(), ui::ColorTextMuted);
    EXPECT_EQ(tagline->alignment(), tk::Alignment::Trailing);

    auto version = find<tk::Text>(content, [](const tk::Text& t) { return t.text() == "v3.4.97"; });
    ASSERT_TRUE(version);
    EXPECT_EQ(version->bounds().x + version->bounds().width, width - 12);
    EXPECT_EQ(version->bounds().y + version->bounds().height, 660 - 12);
    EXPECT_EQ(version->textSize(), 11);
    EXPECT_EQ(version->color(), ui::ColorTextMuted);

    // The tab bar sits right under the header, inset by the padding around the tabs.
    EXPECT_EQ(tabs->bounds().y, 6 + 64 + 6 + 6);
    EXPECT_EQ(tabs->selectedIndex(), 0);
  }
}

using pelloran::testing::FullWindow;

// Every tab at the top and at the end of its scroll, at the smallest size and the opening one.
void expectNothingCollides(FullWindow& w, tk::Size min) {
  for (int tab = 0; tab < 3; ++tab) {
    SCOPED_TRACE(tab);
    w.tabs->select(tab);
    for (tk::Size size : {min, tk::Size{std::max(min.width, app::kWindowSize.width),
                                        std::max(min.height, app::kWindowSize.height)}}) {
      SCOPED_TRACE(size.width);
      for (tk::Key end : {tk::Key::Home, tk::Key::End}) {
        w.window->layoutFor(size);
        w.window->input().keyPressed(end, {});
        w.window->layoutFor(size);
        tk::testing::expectNoInkCollisions(w.window->content(), {0, 0, size.width, size.height});
      }
    }
  }
}

TEST_F(Shell, NoTextRunsPastItsPlaceOrOverAnotherAtTheSmallestWindow) {
  FullWindow w;
  const tk::Size min = w.window->minSize();
  // The history strip is the widest thing that cannot shrink; nothing from the network widens
  // the window beyond it.
  EXPECT_LT(min.width, app::kWindowSize.width);
  EXPECT_LT(min.height, app::kWindowSize.height);
  expectNothingCollides(w, min);
  // A window made smaller still is laid out at the minimum (cut off, never drawn over itself).
  w.window->layoutFor({200, 100});
  EXPECT_EQ(w.window->content()->bounds(), (Rect{6, 6, min.width - 12, min.height - 12}));
}

bool inside(Rect r, Rect view) {
  return r.width > 0 && r.height > 0 && r.x >= view.x && r.y >= view.y &&
         r.x + r.width <= view.x + view.width + 0.01f &&
         r.y + r.height <= view.y + view.height + 0.01f;
}

// At the smallest window, each tab still shows its first card's heading and main figure whole
// without scrolling, with the longest texts above them: a tab area of at least 240.
TEST_F(Shell, TheSmallestWindowShowsEveryTabsFirstCard) {
  FullWindow w;
  const tk::Size min = w.window->minSize();
  auto text = [&](int tab, const char* s) -> tk::ObjectPtr {
    return find<tk::Text>(w.tabs->items().at(static_cast<size_t>(tab)).content,
                          [s](const tk::Text& t) { return t.text() == s; });
  };
  struct Case {
    int tab;
    tk::ObjectPtr heading;
    std::vector<tk::ObjectPtr> figure;
  };
  const Case cases[] = {
      {0, w.wifiState->headline, {w.wifiState->bars.front(), w.wifiState->bars.back()}},
      {1, text(1, "Internet speed"), {w.internetTab->speed->dlNumber}},
      {2, text(2, "Connected devices"), {w.deviceList->children().at(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tab);
    w.tabs->select(c.tab);
    w.window->layoutFor(min);
    const Rect view = w.tabs->items().at(static_cast<size_t>(c.tab)).content->bounds();
    EXPECT_GE(view.height, 240);
    ASSERT_TRUE(c.heading);
    EXPECT_TRUE(inside(c.heading->bounds(), view))
        << c.heading->bounds().y << " in " << view.y << "+" << view.height;
    for (const auto& f : c.figure) {
      ASSERT_TRUE(f);
      EXPECT_TRUE(inside(f->bounds(), view))
          << f->bounds().y + f->bounds().height << " in " << view.y << "+" << view.height;
    }
  }
}

TEST_F(Shell, ALongDetailsValueWidensTheSmallestWindow) {
  // The location row's advice does not wrap: the window's minimum grows to hold it whole.
  FullWindow granted, denied(wifi::LocationDenied);
  const tk::Size min = denied.window->minSize();
  EXPECT_GT(min.width, granted.window->minSize().width);
  expectNothingCollides(denied, min);
}

}  // namespace
