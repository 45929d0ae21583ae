// The window's input path without a window: pointer, keys and focus driven through tk::Input as
// the event loop drives it. The default theme's padding is 6.
#include <gtest/gtest.h>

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

TEST(Focus, RingInTheFocusColourOnlyWhileFocused) {
  Tree t;
  auto drawsRing = [](const ObjectPtr& o) {
    tk::testing::RecordingPainter p;
    o->paint(p);
    for (const auto& d : p.drawn)
      if (d.kind == "outline" && d.color == dark("focus")) return true;
    return false;
  };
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
