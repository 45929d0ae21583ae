// Which changes ask for a frame: only those that alter what the window shows.
#include <gtest/gtest.h>

#include <functional>

#include "recording_painter.h"
#include "toolkit/main_queue.h"
#include "toolkit/toolkit.h"

namespace {

using tk::testing::RecordingPainter;

// A window's content drawn once, as the loop would; then no change is pending.
struct Screen {
  tk::ObjectPtr root;
  explicit Screen(tk::ObjectPtr r) : root(std::move(r)) { frame(); }
  void frame() {
    root->place({0, 0, 400, 300});
    RecordingPainter p;
    root->paint(p);
    tk::detail::takeRedrawRequest();
  }
  // What the loop asks before drawing: a redraw was requested and the change is in view.
  bool wantsFrame() const { return tk::detail::takeRedrawRequest() && root->changedInView(); }
};

TEST(Redraw, ASetterThatChangesNothingAsksForNoFrame) {
  auto text = tk::Text::create("12 ms", {1, 2, 3, 255});
  auto label = tk::Label::create("Connected to");
  auto bar = tk::Rectangle::create({4, 5, 6, 255});
  auto button = tk::Button::create("Run test", nullptr);
  auto progress = tk::ProgressBarInfinite::create();
  progress->stop();
  Screen w(tk::VBox::create({text, label, bar, button, progress}));
  ASSERT_FALSE(w.root->changedInView());

  // The same values again, as a steady link's samples set them.
  text->setText("12 ms");
  text->setColor({1, 2, 3, 255});
  text->refresh();
  label->setText("Connected to");
  bar->setFill({4, 5, 6, 255});
  button->enable();
  button->hoverChanged(false);
  progress->stop();
  text->show();
  EXPECT_FALSE(w.wantsFrame());

  // Each real change does, once.
  const std::function<void()> changes[] = {
      [&] { text->setText("13 ms"); },
      [&] {
        text->setColor({9, 9, 9, 255});
      },
      [&] { label->setText("Packet loss"); },
      [&] {
        bar->setFill({7, 7, 7, 255});
      },
      [&] { button->disable(); },
      [&] { button->hoverChanged(true); },
      [&] { progress->start(); },
      [&] { label->hide(); },
  };
  for (const auto& change : changes) {
    change();
    EXPECT_TRUE(w.wantsFrame());
    w.frame();
    EXPECT_FALSE(w.wantsFrame());
  }
}

TEST(Redraw, ChangesOutOfViewWaitUntilTheyAreShown) {
  auto onWifi = tk::Text::create("-61 dBm", {});
  auto onInternet = tk::Text::create("—", {});
  auto tabs = tk::AppTabs::create(
      {{"Wi-Fi", tk::VBox::create({onWifi})}, {"Internet speed", tk::VBox::create({onInternet})}});
  auto insideHidden = tk::Label::create("banner text");
  auto banner = tk::Padded::create(tk::VBox::create({insideHidden}));
  banner->hide();
  Screen w(tk::VBox::create({tabs, banner}));

  // A tab not shown, and a hidden panel: nothing to draw.
  onInternet->setText("93.1 Mbps");
  insideHidden->setText("other banner text");
  EXPECT_FALSE(w.wantsFrame());

  // Showing them draws what changed meanwhile.
  tabs->select(1);
  EXPECT_TRUE(w.wantsFrame());
  w.frame();
  banner->show();
  EXPECT_TRUE(w.wantsFrame());
  w.frame();
  EXPECT_FALSE(w.wantsFrame());

  // Now the Wi-Fi tab is the one out of view.
  onWifi->setText("-70 dBm");
  EXPECT_FALSE(w.wantsFrame());
  // Hidden and shown again before any frame: the same picture.
  banner->hide();
  banner->show();
  EXPECT_FALSE(w.wantsFrame());
}

TEST(Redraw, ContainersAskOnlyWhenTheirChildrenChange) {
  auto a = tk::Text::create("a", {}), b = tk::Text::create("b", {});
  auto box = tk::VBox::create({a, b});
  Screen w(box);
  box->setChildren({a, b});
  box->remove(tk::Text::create("not a child", {}));
  EXPECT_FALSE(w.wantsFrame());
  box->remove(b);
  EXPECT_TRUE(w.wantsFrame());
  w.frame();
  box->add(tk::Text::create("c", {}));
  EXPECT_TRUE(w.wantsFrame());
  w.frame();
  box->removeAll();
  EXPECT_TRUE(w.wantsFrame());
  w.frame();
  box->removeAll();
  EXPECT_FALSE(w.wantsFrame());
}

// ---- what a frame tells the window has changed, for a window that redraws only that ----

// The tree drawn as the loop draws it; each frame returns the areas it reported changed.
struct DamageScreen {
  tk::ObjectPtr root;
  tk::Rect view{0, 0, 400, 300};
  explicit DamageScreen(tk::ObjectPtr r) : root(std::move(r)) { frame(); }
  std::vector<tk::Rect> frame() {
    root->place(view);
    RecordingPainter p;
    root->paint(p);
    tk::detail::takeRedrawRequest();
    return p.changes;
  }
};

tk::Rect unionOf(const std::vector<tk::Rect>& rects) {
  tk::Rect u;
  for (const auto& r : rects) u = tk::unite(u, r);
  return u;
}

bool covers(const std::vector<tk::Rect>& rects, tk::Rect what) {
  for (const auto& r : rects)
    if (tk::intersect(r, what) == what) return true;
  return false;
}

bool touches(const std::vector<tk::Rect>& rects, tk::Rect what) {
  for (const auto& r : rects)
    if (!tk::intersect(r, what).empty()) return true;
  return false;
}

std::shared_ptr<tk::Rectangle> block(float height) {
  auto r = tk::Rectangle::create({9, 9, 9, 255});
  r->setMinSize({50, height});
  return r;
}

TEST(Damage, AChangeIsReportedWhereItWasAndWhereItIsNothingElse) {
  auto a = block(20), b = block(30), c = block(40), d = block(10);
  auto progress = tk::ProgressBarInfinite::create();
  progress->stop();
  auto box = tk::VBox::create({a, b, c, progress});
  DamageScreen w(box);
  EXPECT_TRUE(w.frame().empty()) << "nothing changed";

  // A new colour: the block alone.
  const tk::Rect bAt = b->bounds(), aAt = a->bounds(), cAt = c->bounds();
  b->setFill({1, 2, 3, 255});
  auto changed = w.frame();
  EXPECT_EQ(unionOf(changed), bAt);

  // Taller: the block and everything that moved down, where it was and where it is now.
  b->setMinSize({50, 60});
  changed = w.frame();
  EXPECT_TRUE(covers(changed, cAt)) << "the old place of what moved";
  EXPECT_TRUE(covers(changed, c->bounds()));
  EXPECT_TRUE(covers(changed, b->bounds()));
  EXPECT_FALSE(touches(changed, aAt)) << "what stayed is not redrawn";

  // Hidden: where it was shows what is behind it now.
  const tk::Rect bTall = b->bounds();
  b->hide();
  changed = w.frame();
  EXPECT_TRUE(covers(changed, bTall));
  b->show();
  changed = w.frame();
  EXPECT_TRUE(covers(changed, b->bounds()));

  // Taken out of its box: the box reports all it covered before.
  box->remove(c);
  const tk::Rect cLast = c->bounds();
  changed = w.frame();
  EXPECT_TRUE(covers(changed, cLast));

  // A child whose parent is replaced: the new child is new everywhere it draws.
  box->add(d);
  changed = w.frame();
  EXPECT_TRUE(covers(changed, d->bounds()));

  // A running bar moves on every frame without any setter.
  progress->start();
  w.frame();
  for (int i = 0; i < 3; ++i) {
    changed = w.frame();
    EXPECT_TRUE(covers(changed, progress->bounds())) << "frame " << i;
    EXPECT_FALSE(touches(changed, aAt)) << "frame " << i;
  }
}

TEST(Damage, WhatAScrollViewHidesIsNotReported) {
  auto top = block(200), below = block(200);
  auto scroll = tk::VScroll::create(tk::VBox::create({top, below}));
  scroll->setMinSize({100, 100});
  auto box = tk::VBox::create({scroll, tk::Spacer::create()});
  DamageScreen w(box);
  const tk::Rect viewport = scroll->bounds();
  // Below the fold: nothing on screen changes.
  below->setFill({1, 1, 1, 255});
  EXPECT_FALSE(touches(w.frame(), {0, viewport.y + viewport.height, 400, 300}));
  // Scrolled: the view, and only the view, is drawn again.
  scroll->scrollTo(150);
  const auto changed = w.frame();
  ASSERT_FALSE(changed.empty());
  EXPECT_EQ(tk::intersect(unionOf(changed), viewport), unionOf(changed));
  EXPECT_TRUE(covers(changed, tk::intersect(below->bounds(), viewport)));
}

}  // namespace
