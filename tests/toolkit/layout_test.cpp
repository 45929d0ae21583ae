// Container layout: given children's minimum sizes and the container's rectangle, where each
// child goes, and the container's own minimum size. The default theme's padding is 6.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "recording_painter.h"
#include "toolkit/toolkit.h"

namespace {

using tk::ObjectPtr;
using tk::Rect;
using tk::Size;

std::shared_ptr<tk::Rectangle> box(float w, float h) {
  auto r = tk::Rectangle::create({});
  r->setMinSize({w, h});
  return r;
}

struct LayoutCase {
  std::string name;
  std::function<ObjectPtr(std::vector<ObjectPtr>&)> build;  // fills the children to check
  Rect area;
  Size min;
  std::vector<Rect> expected;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(Layout, PlacesChildren) {
  const auto& c = GetParam();
  std::vector<ObjectPtr> kids;
  ObjectPtr container = c.build(kids);
  EXPECT_EQ(container->minSize(), c.min) << c.name;
  container->place(c.area);
  ASSERT_EQ(kids.size(), c.expected.size());
  for (size_t i = 0; i < kids.size(); ++i)
    EXPECT_EQ(kids[i]->bounds(), c.expected[i]) << c.name << " child " << i;
}

const LayoutCase kCases[] = {
    {"padded insets by the padding",
     [](auto& k) {
       k = {box(10, 10)};
       return tk::Padded::create(k[0]);
     },
     {0, 0, 100, 50},
     {22, 22},
     {{6, 6, 88, 38}}},
    {"border: top, bottom, left, right at their minimums, centre the rest",
     [](auto& k) {
       k = {box(0, 20), box(0, 10), box(30, 0), box(40, 0), box(5, 5)};
       return tk::Border::create(k[0], k[1], k[2], k[3], k[4]);
     },
     {0, 0, 200, 100},
     {87, 47},
     {{0, 0, 200, 20}, {0, 90, 200, 10}, {0, 26, 30, 58}, {160, 26, 40, 58}, {36, 26, 118, 58}}},
    {"border: absent regions take no room and no gap",
     [](auto& k) {
       k = {box(0, 20), box(50, 5)};
       return tk::Border::create(k[0], nullptr, nullptr, nullptr, k[1]);
     },
     {10, 10, 100, 100},
     {50, 31},
     {{10, 10, 100, 20}, {10, 36, 100, 74}}},
    {"border: hidden top takes no room",
     [](auto& k) {
       auto top = box(0, 20);
       top->hide();
       k = {box(50, 5)};
       return tk::Border::create(top, nullptr, nullptr, nullptr, k[0]);
     },
     {0, 0, 100, 100},
     {50, 5},
     {{0, 0, 100, 100}}},
    {"stack: every child fills the area; as large as the largest",
     [](auto& k) {
       k = {box(10, 10), box(30, 5)};
       return tk::Stack::create(k);
     },
     {0, 0, 100, 40},
     {30, 10},
     {{0, 0, 100, 40}, {0, 0, 100, 40}}},
    {"center: the child at its minimum in the middle",
     [](auto& k) {
       k = {box(10, 10)};
       return tk::Center::create(k[0]);
     },
     {0, 0, 100, 50},
     {10, 10},
     {{45, 20, 10, 10}}},
    {"vbox: minimum heights, full width, padding between",
     [](auto& k) {
       k = {box(10, 10), box(20, 5)};
       return tk::VBox::create(k);
     },
     {0, 0, 100, 100},
     {20, 21},
     {{0, 0, 100, 10}, {0, 16, 100, 5}}},
    {"vbox: a spacer takes the spare height",
     [](auto& k) {
       k = {box(10, 10), tk::Spacer::create(), box(20, 5)};
       return tk::VBox::create(k);
     },
     {0, 0, 100, 100},
     {20, 21},
     {{0, 0, 100, 10}, {0, 16, 100, 79}, {0, 95, 100, 5}}},
    {"vbox: hidden children take no room and no padding",
     [](auto& k) {
       auto hidden = box(50, 50);
       hidden->hide();
       k = {box(10, 10), box(20, 5)};
       return tk::VBox::create({k[0], hidden, k[1]});
     },
     {0, 0, 100, 100},
     {20, 21},
     {{0, 0, 100, 10}, {0, 16, 100, 5}}},
    {"hbox: minimum widths, full height, a spacer between",
     [](auto& k) {
       k = {box(10, 10), tk::Spacer::create(), box(20, 5)};
       return tk::HBox::create(k);
     },
     {0, 0, 100, 30},
     {36, 10},
     {{0, 0, 10, 30}, {16, 0, 64, 30}, {80, 0, 20, 30}}},
    {"form: captions as wide as the widest, values beside them",
     [](auto& k) {
       k = {box(30, 10), box(50, 12), box(40, 8), box(20, 20)};
       auto f = tk::Form::create();
       f->append(k[0], k[1]);
       f->append(k[2], k[3]);
       return f;
     },
     {0, 0, 200, 100},
     {96, 38},
     {{0, 0, 40, 12}, {46, 0, 154, 12}, {0, 18, 40, 20}, {46, 18, 154, 20}}},
    {"vscroll: own minimum height, content's minimum width, content at least the viewport",
     [](auto& k) {
       k = {box(100, 50)};
       auto s = tk::VScroll::create(k[0]);
       s->setMinSize({0, 440});
       return s;
     },
     {0, 0, 200, 300},
     {100, 440},
     {{0, 0, 200, 300}}},
};

INSTANTIATE_TEST_SUITE_P(Containers, Layout, ::testing::ValuesIn(kCases));

TEST(VScroll, ScrollsVerticallyWithinTheContent) {
  auto content = box(100, 1000);
  auto scroll = tk::VScroll::create(content);
  scroll->place({0, 0, 200, 300});
  EXPECT_EQ(content->bounds(), (Rect{0, 0, 200, 1000}));
  scroll->scrollTo(250);
  scroll->place(scroll->bounds());
  EXPECT_EQ(content->bounds(), (Rect{0, -250, 200, 1000}));
  scroll->scrollTo(5000);
  EXPECT_EQ(scroll->offset(), 700);
  scroll->scrollTo(-5);
  EXPECT_EQ(scroll->offset(), 0);
  EXPECT_EQ(scroll->minSize(), (Size{100, 32}));  // room for its bar unless set higher
  // The wheel scrolls it (down is negative), and only inside it.
  EXPECT_FALSE(scroll->wheel({10, 400}, -1));
  EXPECT_TRUE(scroll->wheel({10, 10}, -1));
  EXPECT_GT(scroll->offset(), 0);
  EXPECT_EQ(content->bounds().y, -scroll->offset());
}

TEST(AppTabs, FirstTabSelectedBarOnTopContentBelow) {
  auto a = box(10, 10), b = box(10, 200);
  auto tabs = tk::AppTabs::create({{"One", a}, {"Two", b}});
  EXPECT_EQ(tabs->selectedIndex(), 0);
  tabs->place({0, 0, 400, 300});
  const float top = tabs->barHeight() + 6;
  EXPECT_EQ(a->bounds(), (Rect{0, top, 400, 300 - top}));
  // The minimum holds the tallest tab.
  EXPECT_EQ(tabs->minSize().height, top + 200);
  // A press on the second tab's title selects it.
  const Rect second = tabs->tabRect(1);
  EXPECT_GT(second.x, tabs->tabRect(0).x);
  tabs->mouseDown({second.x + 2, second.y + 2});
  EXPECT_EQ(tabs->selectedIndex(), 1);
  ASSERT_EQ(tabs->children().size(), 1u);
  EXPECT_EQ(tabs->children()[0], b);
}

TEST(WrappingLabel, HeightFollowsTheWidthItIsGiven) {
  auto label = tk::Label::create(
      "A wrapping label breaks its text at blanks into as many lines as the width needs.");
  label->setWrapping(tk::Wrapping::Word);
  const float wide = label->heightForWidth(2000);
  const float narrow = label->heightForWidth(120);
  EXPECT_GT(narrow, 2 * (wide - 8));
  // In a box it gets the box's width, and the box grows with it.
  auto vbox = tk::VBox::create({label, box(10, 10)});
  vbox->place({0, 0, 120, 1000});
  EXPECT_EQ(label->bounds().height, narrow);
  EXPECT_EQ(vbox->heightForWidth(120), narrow + 6 + 10);
  for (const auto& line : label->lines())
    EXPECT_LE(tk::Label::create(line)->minSize().width, 120) << line;
}

TEST(Window, InsetsItsContentByThePadding) {
  auto app = tk::App::create("test.example.app");
  auto window = app->newWindow("t");
  auto content = box(10, 10);
  window->setContent(content);
  window->layoutFor({780, 660});
  EXPECT_EQ(content->bounds(), (Rect{6, 6, 768, 648}));
}

}  // namespace
