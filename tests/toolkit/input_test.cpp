// The window's input path without a window: pointer, keys and focus driven through tk::Input as
// the event loop drives it. The default theme's padding is 6.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recording_painter.h"
#include "toolkit/toolkit.h"

namespace {

using tk::Key;
using tk::ObjectPtr;
using tk::Rect;

std::shared_ptr<tk::Rectangle> box(float w, float h) {
  auto r = tk::Rectangle::create({});
  r->setMinSize({w, h});
  return r;
}

tk::Color dark(const char* name) {
  return tk::defaultTheme().color(name, tk::ThemeVariant::Dark);
}

// Two tabs. The first: a tall scrolled column whose buttons sit in an order the tree does not
// follow (a border lists its centre first); the second: one button.
struct Tree {
  std::vector<std::string> taps;
  std::shared_ptr<tk::Button> left, centre, below, hidden, far, other;
  std::shared_ptr<tk::VScroll> scroll;
  std::shared_ptr<tk::AppTabs> tabs;
  std::shared_ptr<tk::Window> window;

  Tree() {
    auto button = [this](const char* name) {
      return tk::Button::create(name, [this, name] { taps.push_back(name); });
    };
    left = button("left");
    centre = button("centre");
    below = button("below");
    hidden = button("hidden");
    hidden->hide();
    far = button("far");
    other = button("other");
    auto row = tk::Border::create(nullptr, nullptr, left, nullptr, centre);
    scroll = tk::VScroll::create(
        tk::Padded::create(tk::VBox::create({row, below, hidden, box(10, 2000), far})));
    tabs = tk::AppTabs::create({{"One", scroll}, {"Two", tk::Center::create(other)}});
    window = tk::App::create("test.example.input")->newWindow("t");
    window->setContent(tabs);
    layout();
  }
  void layout() { window->layoutFor({400, 300}); }
  tk::Input& input() { return window->input(); }
  void press(Key k, tk::Modifiers m = {}) {
    input().keyPressed(k, m);
    layout();  // as the next frame would
  }
  ObjectPtr focused() { return input().focused(); }
};

TEST(Focus, TabMovesThroughTheShownTabInReadingOrderAndWraps) {
  Tree t;
  EXPECT_EQ(t.focused(), nullptr);
  const std::vector<ObjectPtr> order = {t.tabs, t.left, t.centre, t.below, t.far};
  EXPECT_EQ(t.input().focusChain(), order);
  for (const auto& expected : order) {
    t.press(Key::Tab);
    EXPECT_EQ(t.focused(), expected);
    EXPECT_TRUE(expected->focused());
  }
  t.press(Key::Tab);
  EXPECT_EQ(t.focused(), t.tabs);  // round again
  EXPECT_FALSE(t.far->focused());
  t.press(Key::Tab, {.shift = true});
  EXPECT_EQ(t.focused(), t.far);
  t.press(Key::Tab, {.shift = true});
  EXPECT_EQ(t.focused(), t.below);
}

TEST(Focus, AFocusedButtonFarDownIsScrolledIntoView) {
  Tree t;
  t.input().setFocus(t.far);
  t.layout();
  const Rect view = t.scroll->bounds(), b = t.far->bounds();
  EXPECT_GT(t.scroll->offset(), 1000);
  EXPECT_GE(b.y, view.y);
  EXPECT_LE(b.y + b.height, view.y + view.height);
  t.press(Key::Tab);  // back to the tab bar, then to the first button: the view returns
  t.press(Key::Tab);
  EXPECT_EQ(t.focused(), t.left);
  EXPECT_LE(t.scroll->offset(), t.left->bounds().height + 12);
}

TEST(Focus, SpaceAndEnterPressTheFocusedButtonUnlessItIsDisabled) {
  Tree t;
  t.input().setFocus(t.centre);
  t.press(Key::Space);
  t.press(Key::Enter);
  EXPECT_EQ(t.taps, (std::vector<std::string>{"centre", "centre"}));
  // Disabled while focused (a run started): it keeps the focus and ignores the keys.
  t.centre->disable();
  t.press(Key::Space);
  t.press(Key::Enter);
  EXPECT_EQ(t.taps.size(), 2u);
  EXPECT_EQ(t.focused(), t.centre);
  // Tab leaves it, and does not come back to it while it is disabled.
  t.press(Key::Tab);
  EXPECT_EQ(t.focused(), t.below);
  for (int i = 0; i < 5; ++i) {
    t.press(Key::Tab);
    EXPECT_NE(t.focused(), t.centre);
  }
  t.centre->enable();
  t.input().setFocus(t.centre);
  t.press(Key::Enter);
  EXPECT_EQ(t.taps.size(), 3u);
  // With Ctrl or Alt the keys are not a press.
  t.press(Key::Space, {.ctrl = true});
  EXPECT_EQ(t.taps.size(), 3u);
}

bool drawsRing(const ObjectPtr& o) {
  tk::testing::RecordingPainter p;
  o->paint(p);
  for (const auto& d : p.drawn)
    if (d.kind == "outline" && d.color == dark("focus")) return true;
  return false;
}

TEST(Focus, RingInTheFocusColourOnlyWhileFocused) {
  Tree t;
  EXPECT_FALSE(drawsRing(t.centre));
  EXPECT_FALSE(drawsRing(t.tabs));
  t.input().setFocus(t.centre);
  EXPECT_TRUE(drawsRing(t.centre));
  // Around the button, clear of it.
  tk::testing::RecordingPainter p;
  t.centre->paint(p);
  const Rect ring = p.drawn.back().rect, b = t.centre->bounds();
  EXPECT_LT(ring.x, b.x);
  EXPECT_GT(ring.x + ring.width, b.x + b.width);
  t.input().setFocus(t.tabs);
  EXPECT_FALSE(drawsRing(t.centre));
  EXPECT_TRUE(drawsRing(t.tabs));
}

// As "Run test" does: a press disables the button until its run ends.
TEST(Focus, ADisabledButtonNeitherShowsNorActsOnTheFocusUntilEnabledAgain) {
  Tree t;
  t.centre->setOnTapped([&t] {
    t.taps.push_back("centre");
    t.centre->disable();
  });
  for (int i = 0; i < 3; ++i) t.press(Key::Tab);
  ASSERT_EQ(t.focused(), t.centre);
  EXPECT_TRUE(drawsRing(t.centre));
  EXPECT_TRUE(t.input().keyPressed(Key::Space, {}));
  EXPECT_FALSE(drawsRing(t.centre));
  EXPECT_FALSE(t.input().keyPressed(Key::Space, {}));
  EXPECT_FALSE(t.input().keyPressed(Key::Enter, {}));
  EXPECT_EQ(t.taps.size(), 1u);
  // Enabled again with the focus still on it (nothing else was chosen meanwhile).
  t.centre->enable();
  EXPECT_TRUE(drawsRing(t.centre));
  EXPECT_TRUE(t.input().keyPressed(Key::Enter, {}));
  EXPECT_EQ(t.taps.size(), 2u);
}

// Objects placed by hand where a layout might leave them: the focus visits them row by row, each
// row left to right, however far apart their tops are within a row.
TEST(Focus, OrderGoesByRowsThenLeftToRight) {
  struct Spot final : tk::Object {
    tk::Size measureMinSize() const override { return {}; }
    bool focusable() const override { return true; }
  };
  struct Board final : tk::Object {
    std::vector<ObjectPtr> spots;
    tk::Size measureMinSize() const override { return {}; }
    const std::vector<ObjectPtr>& children() const override { return spots; }
  };
  struct Case {
    const char* what;
    std::vector<Rect> spots;    // in tree order
    std::vector<int> expected;  // indexes into spots, in focus order
    bool treeOrderMatters;      // only for objects on the very same rectangle
  };
  const Case cases[] = {
      {"one row, tops a pixel apart", {{100, 10, 80, 30}, {0, 11, 80, 30}}, {1, 0}, false},
      {"one row, three tops apart",
       {{200, 9, 80, 30}, {0, 12, 80, 30}, {100, 10, 80, 28}},
       {1, 2, 0},
       false},
      {"a short one beside a tall one", {{200, 40, 50, 20}, {0, 0, 100, 100}}, {1, 0}, false},
      {"a tall one beside a short one lower down",
       {{0, 30, 50, 20}, {100, 0, 40, 100}},
       {0, 1},
       false},
      {"rows that touch stay two rows", {{0, 30, 80, 30}, {100, 0, 80, 30}}, {1, 0}, false},
      {"less than half a row apart is another row",
       {{0, 16, 80, 30}, {100, 0, 80, 30}},
       {1, 0},
       false},
      {"a row above another, each in reading order",
       {{100, 50, 80, 30}, {0, 52, 80, 30}, {100, 1, 80, 30}, {0, 0, 80, 30}},
       {3, 2, 1, 0},
       false},
      {"layers on one rectangle keep the tree's order",
       {{0, 0, 80, 30}, {0, 0, 80, 30}},
       {0, 1},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool reversed : {false, true}) {
      if (reversed && c.treeOrderMatters) continue;
      auto board = std::make_shared<Board>();
      std::vector<ObjectPtr> spots;
      for (const Rect& r : c.spots) {
        spots.push_back(std::make_shared<Spot>());
        spots.back()->place(r);
      }
      board->spots = spots;
      if (reversed) std::reverse(board->spots.begin(), board->spots.end());
      board->place({0, 0, 400, 200});
      tk::Input in;
      in.setRoot(board);
      std::vector<int> order;
      for (const auto& o : in.focusChain())
        order.push_back(static_cast<int>(std::find(spots.begin(), spots.end(), o) - spots.begin()));
      EXPECT_EQ(order, c.expected) << (reversed ? "tree order reversed" : "");
    }
  }
}

TEST(Tabs, CtrlTabAndCtrlPageKeysSwitchTabsAndWrap) {
  Tree t;
  struct Step {
    Key key;
    tk::Modifiers mods;
    int selected;
  };
  const Step steps[] = {
      {Key::Tab, {.ctrl = true}, 1},
      {Key::Tab, {.ctrl = true}, 0},
      {Key::Tab, {.shift = true, .ctrl = true}, 1},
      {Key::PageUp, {.ctrl = true}, 0},
      {Key::PageDown, {.ctrl = true}, 1},
      {Key::PageDown, {.ctrl = true}, 0},
  };
  for (const auto& s : steps) {
    t.press(s.key, s.mods);
    EXPECT_EQ(t.tabs->selectedIndex(), s.selected);
  }
  // A button of the tab that went away loses the focus; Tab then starts in the new tab.
  t.input().setFocus(t.below);
  t.press(Key::Tab, {.ctrl = true});
  EXPECT_EQ(t.focused(), nullptr);
  EXPECT_FALSE(t.below->focused());
  t.press(Key::Tab);
  t.press(Key::Tab);
  EXPECT_EQ(t.focused(), t.other);
}

TEST(Tabs, LeftAndRightSwitchTabsOnlyWhileTheBarHasTheFocus) {
  Tree t;
  t.press(Key::Right);
  EXPECT_EQ(t.tabs->selectedIndex(), 0);
  t.press(Key::Tab);
  ASSERT_EQ(t.focused(), t.tabs);
  t.press(Key::Right);
  EXPECT_EQ(t.tabs->selectedIndex(), 1);
  t.press(Key::Right);
  EXPECT_EQ(t.tabs->selectedIndex(), 0);
  t.press(Key::Left);
  EXPECT_EQ(t.tabs->selectedIndex(), 1);
  EXPECT_EQ(t.focused(), t.tabs);
}

TEST(Scrolling, KeysScrollTheShownTabsScrollView) {
  Tree t;
  const float max = t.scroll->children()[0]->bounds().height - t.scroll->bounds().height;
  ASSERT_GT(max, 1000);
  float last = 0;
  // Down and PageDown move forwards, PageDown by most of a view; End and Home reach the ends.
  t.press(Key::Down);
  EXPECT_GT(t.scroll->offset(), last);
  last = t.scroll->offset();
  t.press(Key::PageDown);
  EXPECT_GT(t.scroll->offset() - last, t.scroll->bounds().height / 2);
  t.press(Key::Up);
  EXPECT_LT(t.scroll->offset(), last + t.scroll->bounds().height);
  t.press(Key::End);
  EXPECT_FLOAT_EQ(t.scroll->offset(), max);
  t.press(Key::PageUp);
  EXPECT_LT(t.scroll->offset(), max);
  t.press(Key::Home);
  EXPECT_EQ(t.scroll->offset(), 0);
  // Also with the tab bar focused, and the content moves with the offset.
  t.press(Key::Tab);
  t.press(Key::End);
  EXPECT_FLOAT_EQ(t.scroll->offset(), max);
  EXPECT_FLOAT_EQ(t.scroll->children()[0]->bounds().y, t.scroll->bounds().y - max);
}

TEST(Scrolling, DraggingTheHandleScrollsAndAPressOnTheTrackPages) {
  Tree t;
  auto& in = t.input();
  const Rect view = t.scroll->bounds();
  Rect handle = t.scroll->handleRect();
  ASSERT_GT(handle.height, 0);
  const float thin = handle.width;
  // Next to the bar, over the content's padding, the bar stays thin.
  in.pointerMoved({view.x + view.width - 8, handle.y + 5});
  EXPECT_NE(in.hovered(), t.scroll);
  EXPECT_EQ(t.scroll->handleRect().width, thin);
  // Over the bar: it widens, keeps its colour, and the content under it gets no hover.
  in.pointerMoved({handle.x + handle.width / 2, handle.y + 5});
  EXPECT_EQ(in.hovered(), t.scroll);
  handle = t.scroll->handleRect();
  EXPECT_GT(handle.width, thin);
  tk::testing::RecordingPainter p;
  t.scroll->paint(p);
  EXPECT_EQ(p.drawn.back().color, dark("scrollBar"));
  EXPECT_EQ(p.drawn.back().rect, handle);

  // Half the track down: half the way through the content.
  in.buttonPressed();
  const float travel = view.height - handle.height;
  in.pointerMoved({handle.x - 200, handle.y + 5 + travel / 2});  // off the bar sideways
  const float max = t.scroll->children()[0]->bounds().height - view.height;
  EXPECT_NEAR(t.scroll->offset(), max / 2, 1);
  EXPECT_TRUE(t.scroll->barWide());                         // still dragged
  in.pointerMoved({handle.x, view.y + view.height + 500});  // past the end
  EXPECT_FLOAT_EQ(t.scroll->offset(), max);
  in.buttonReleased();
  EXPECT_FALSE(t.scroll->barWide());

  // A press on the track above the handle pages back once.
  t.scroll->scrollTo(max);
  t.layout();
  in.pointerMoved({view.x + view.width - 2, view.y + 3});
  in.buttonPressed();
  in.buttonReleased();
  EXPECT_NEAR(t.scroll->offset(), max - (view.height - 3 * 14), 0.5);
}

TEST(Hover, EndsWhenThePointerLeavesTheWindow) {
  Tree t;
  t.tabs->select(1);
  t.layout();
  auto& in = t.input();
  const Rect b = t.other->bounds();
  in.pointerMoved({b.x + 2, b.y + 2});
  EXPECT_EQ(t.other->fillColorName(), "hover");
  in.pointerLeft();
  EXPECT_EQ(t.other->fillColorName(), "button");
  EXPECT_EQ(in.hovered(), nullptr);
  // The tab bar's hover too.
  const Rect tab = t.tabs->tabRect(0);
  in.pointerMoved({tab.x + 2, tab.y + 2});
  EXPECT_EQ(in.hovered(), t.tabs);
  tk::testing::RecordingPainter before;
  t.tabs->paint(before);
  in.pointerLeft();
  tk::testing::RecordingPainter after;
  t.tabs->paint(after);
  auto hoverFills = [](const tk::testing::RecordingPainter& p) {
    int n = 0;
    for (const auto& d : p.drawn) n += d.kind == "rect" && d.color == dark("hover");
    return n;
  };
  EXPECT_GT(hoverFills(before), hoverFills(after));
}

TEST(Hover, AClickStillWorksAfterLeavingAndComingBack) {
  Tree t;
  t.tabs->select(1);
  t.layout();
  auto& in = t.input();
  const Rect b = t.other->bounds();
  in.pointerMoved({b.x + 2, b.y + 2});
  in.pointerLeft();
  in.pointerMoved({b.x + 3, b.y + 3});
  in.buttonPressed();
  in.buttonReleased();
  EXPECT_EQ(t.taps, std::vector<std::string>{"other"});
}

// Whatever the pointer did before, a press and a release inside an enabled button press it once.
// Each history ends with the pointer over "centre"; the click follows with no motion.
TEST(Hover, APressAndReleaseInsideAButtonTapItWhateverCameBefore) {
  struct Case {
    const char* before;
    void (*history)(tk::Input&, tk::Position target, tk::Position otherButton);
  };
  static const Case cases[] = {
      // The window system sends no motion when the pointer comes back to the pixel it left.
      {"left the window and came back to the same pixel",
       [](tk::Input& in, tk::Position b, tk::Position) {
         in.pointerMoved(b);
         in.pointerLeft();
       }},
      {"an earlier press on another button never got its release",
       [](tk::Input& in, tk::Position b, tk::Position other) {
         in.pointerMoved(other);
         in.buttonPressed();
         in.pointerMoved(b);
       }},
      {"an earlier press was dragged out of the window and released there",
       [](tk::Input& in, tk::Position b, tk::Position) {
         in.pointerMoved(b);
         in.buttonPressed();
         in.pointerMoved({-50, -50});
         in.pointerLeft();
         in.buttonReleased();
         in.pointerMoved(b);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    Tree t;
    auto& in = t.input();
    auto inside = [](const ObjectPtr& o) {
      const Rect r = o->bounds();
      return tk::Position{r.x + 3, r.y + 3};
    };
    c.history(in, inside(t.centre), inside(t.left));
    EXPECT_TRUE(t.taps.empty());
    in.buttonPressed();
    EXPECT_EQ(t.centre->fillColorName(), "pressed");
    EXPECT_EQ(t.left->fillColorName(), "button");  // no press left hanging elsewhere
    in.buttonReleased();
    EXPECT_EQ(t.taps, std::vector<std::string>{"centre"});
    EXPECT_EQ(t.centre->fillColorName(), "hover");
  }
}

TEST(WindowSize, MinimumIsTheContentsMinimumAndTheInset) {
  auto window = tk::App::create("test.example.min")->newWindow("t");
  auto wide = box(500, 20), tall = box(20, 300);
  auto content = tk::VBox::create({wide, tall});
  window->setContent(content);
  EXPECT_EQ(window->minSize(), (tk::Size{500 + 12, 20 + 6 + 300 + 12}));
  // It follows the content.
  wide->setMinSize({640, 20});
  EXPECT_EQ(window->minSize().width, 640 + 12);
  // Below it, the content is laid out at its minimum, never squeezed.
  window->layoutFor({100, 100});
  EXPECT_EQ(content->bounds(), (Rect{6, 6, 640, 326}));
  window->layoutFor({800, 600});
  EXPECT_EQ(content->bounds(), (Rect{6, 6, 788, 588}));
}

}  // namespace
