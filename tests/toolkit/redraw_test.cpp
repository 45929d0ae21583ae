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

}  // namespace
