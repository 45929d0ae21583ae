// Container layout: given children's minimum sizes and the container's rectangle, where each
// child goes, and the container's own minimum size. The default theme's padding is 6.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>

#include "recording_painter.h"
#include "toolkit/toolkit.h"

namespace {

using tk::ObjectPtr;
using tk::Rect;
using tk::Size;

// Makes a rectangle whose only layout input is the given minimum size, so the expected numbers
// below follow from these sizes and the padding of 6 alone.
std::shared_ptr<tk::Rectangle> box(float w, float h) {
  auto r = tk::Rectangle::create({});
  r->setMinSize({w, h});
  return r;
}

// One table row for the Layout test: how to build a container, the rectangle to place it in, the
// minimum it must report, and where each collected child must end up.
struct LayoutCase {
  std::string name;
  std::function<ObjectPtr(std::vector<ObjectPtr>&)> build;  // fills the children to check
  // The rectangle handed to place(), as x, y, width, height.
  Rect area;
  Size min;
  // Bounds expected for the children in `kids`, in the order build stored them.
  std::vector<Rect> expected;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

// Lets GoogleTest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

TEST_P(Layout, PlacesChildren) {
  const auto& c = GetParam();
  std::vector<ObjectPtr> kids;
  // build assigns `kids` itself, so children that are not collected (a hidden one, for example)
  // are still in the container but not checked.
  ObjectPtr container = c.build(kids);
  // The minimum is checked before place(), so it cannot depend on a layout having happened.
  EXPECT_EQ(container->minSize(), c.min) << c.name;
  container->place(c.area);
  // ASSERT rather than EXPECT stops the loop from reading past the end of `expected`.
  ASSERT_EQ(kids.size(), c.expected.size());
  for (size_t i = 0; i < kids.size(); ++i)
    EXPECT_EQ(kids[i]->bounds(), c.expected[i]) << c.name << " child " << i;
}

const LayoutCase kCases[] = {
    {"padded insets by the padding",
     [](auto& k) {
       // 10 + 6 on each side gives the 22 x 22 minimum; in 100 x 50 the child keeps 88 x 38 from
       // (6, 6).
       k = {box(10, 10)};
       return tk::Padded::create(k[0]);
     },
     {0, 0, 100, 50},
     {22, 22},
     {{6, 6, 88, 38}}},
    {"border: top, bottom, left, right at their minimums, centre the rest",
     [](auto& k) {
       // Minimum width 30 + 6 + 5 + 6 + 40 = 87 and height 20 + 6 + 5 + 6 + 10 = 47. In 200 x 100
       // the middle band runs from y 26 to 84 (58 high), and the centre runs from x 36 to 154 (118
       // wide).
       k = {box(0, 20), box(0, 10), box(30, 0), box(40, 0), box(5, 5)};
       return tk::Border::create(k[0], k[1], k[2], k[3], k[4]);
     },
     {0, 0, 200, 100},
     {87, 47},
     {{0, 0, 200, 20}, {0, 90, 200, 10}, {0, 26, 30, 58}, {160, 26, 40, 58}, {36, 26, 118, 58}}},
    {"border: absent regions take no room and no gap",
     [](auto& k) {
       // Only top and centre exist, so one gap is left: height 20 + 6 + 5 = 31. The centre starts
       // at 10 + 20 + 6 = 36 and takes the remaining 74.
       k = {box(0, 20), box(50, 5)};
       return tk::Border::create(k[0], nullptr, nullptr, nullptr, k[1]);
     },
     {10, 10, 100, 100},
     {50, 31},
     {{10, 10, 100, 20}, {10, 36, 100, 74}}},
    {"border: hidden top takes no room",
     [](auto& k) {
       // `top` is not in `kids`, so only the centre is checked; it fills the whole area, with no
       // gap left for the hidden top.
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
       // The minimum is the largest width (30) and the largest height (10), taken from different
       // children.
       k = {box(10, 10), box(30, 5)};
       return tk::Stack::create(k);
     },
     {0, 0, 100, 40},
     {30, 10},
     {{0, 0, 100, 40}, {0, 0, 100, 40}}},
    {"center: the child at its minimum in the middle",
     [](auto& k) {
       // (100 - 10) / 2 = 45 and (50 - 10) / 2 = 20.
       k = {box(10, 10)};
       return tk::Center::create(k[0]);
     },
     {0, 0, 100, 50},
     {10, 10},
     {{45, 20, 10, 10}}},
    {"vbox: minimum heights, full width, padding between",
     [](auto& k) {
       // Width is the widest child (20); height is 10 + 6 + 5 = 21.
       k = {box(10, 10), box(20, 5)};
       return tk::VBox::create(k);
     },
     {0, 0, 100, 100},
     {20, 21},
     {{0, 0, 100, 10}, {0, 16, 100, 5}}},
    {"vbox: a spacer takes the spare height",
     [](auto& k) {
       // The minimum stays 21, so the spacer adds no room and no extra gap. Its 79 is the spare
       // 100 - 21, and the last child follows it directly at 16 + 79 = 95.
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
       // The hidden child sits between the two collected ones, yet the second still starts at 10 +
       // 6 = 16.
       return tk::VBox::create({k[0], hidden, k[1]});
     },
     {0, 0, 100, 100},
     {20, 21},
     {{0, 0, 100, 10}, {0, 16, 100, 5}}},
    {"hbox: minimum widths, full height, a spacer between",
     [](auto& k) {
       // Minimum width 10 + 6 + 20 = 36. The spacer takes the spare 100 - 36 = 64, starting at 16,
       // so the last child sits at 80.
       k = {box(10, 10), tk::Spacer::create(), box(20, 5)};
       return tk::HBox::create(k);
     },
     {0, 0, 100, 30},
     {36, 10},
     {{0, 0, 10, 30}, {16, 0, 64, 30}, {80, 0, 20, 30}}},
    {"form: captions as wide as the widest, values beside them",
     [](auto& k) {
       // The caption column is 40 wide (max of 30 and 40) and the value column 50 wide, so the
       // width is 40 + 6 + 50 = 96. Rows are 12 and 20 high, so the height is 12 + 6 + 20 = 38,
       // and the values start at x 46 with width 200 - 46 = 154.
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
       // A set minimum height of 440 overrides the content's 50. The width 0 is not used; the
       // reported width comes from the content (100). The content is placed as tall as the 300
       // viewport, not at its own 50.
       s->setMinSize({0, 440});
       return s;
     },
     {0, 0, 200, 300},
     {100, 440},
     {{0, 0, 200, 300}}},
};

// Each entry of kCases becomes one PlacesChildren test, labelled through PrintTo.
INSTANTIATE_TEST_SUITE_P(Containers, Layout, ::testing::ValuesIn(kCases));

// A box laid out at exactly its minimum size keeps every child inside it, in order, without
// overlap, with one padding between neighbours that are not spacers; and its height for its
// minimum width is its minimum height.
struct MinimumCase {
  std::string name;
  std::vector<float> sizes;  // -1: a spacer, 0 < s: a rectangle s x s; hidden when s >= 1000
};

void PrintTo(const MinimumCase& c, std::ostream* os) {
  *os << c.name;
}

// The bool selects VBox (true) or HBox (false), so every MinimumCase runs along both axes.
class AtMinimum : public ::testing::TestWithParam<std::tuple<MinimumCase, bool>> {};

TEST_P(AtMinimum, EveryChildStaysInside) {
  const auto& [c, vertical] = GetParam();
  std::vector<ObjectPtr> kids;
  for (float s : c.sizes) {
    if (s < 0) {
      kids.push_back(tk::Spacer::create());
    } else {
      kids.push_back(box(s, s));
      if (s >= 1000) kids.back()->hide();
    }
  }
  // Both branches are converted to ObjectPtr because the conditional operator needs one common
  // type for its two results.
  ObjectPtr b = vertical ? ObjectPtr(tk::VBox::create(kids)) : ObjectPtr(tk::HBox::create(kids));
  const Size min = b->minSize();
  // At its minimum width, a box must ask for exactly its minimum height.
  EXPECT_EQ(b->heightForWidth(min.width), min.height);
  // The offset origin (10, 20) catches layouts that ignore the rectangle's position.
  b->place({10, 20, min.width, min.height});
  const float origin = vertical ? 20 : 10;
  float end = origin;  // where the last child that is not a spacer ended
  bool any = false;
  for (size_t i = 0; i < kids.size(); ++i) {
    // Hidden children have no required place, so they are not checked and they do not move `end`.
    if (!kids[i]->visible()) continue;
    SCOPED_TRACE(i);
    const Rect r = kids[i]->bounds();
    EXPECT_GE(r.x, 10);
    EXPECT_GE(r.y, 20);
    EXPECT_LE(r.x + r.width, 10 + min.width);
    EXPECT_LE(r.y + r.height, 20 + min.height);
    const float start = vertical ? r.y : r.x, length = vertical ? r.height : r.width;
    // `c.sizes` and `kids` run in parallel, so a negative size here marks a spacer. A spacer must
    // have zero length at the minimum, and may only sit at or after the last solid child's end.
    if (c.sizes[i] < 0) {
      EXPECT_EQ(length, 0) << "no spare room at the minimum";
      EXPECT_GE(start, end);
      continue;
    }
    // The first visible solid child starts at the origin. Each later one starts exactly one
    // padding after the previous solid child, whatever number of spacers lies between them.
    EXPECT_EQ(start, any ? end + 6 : origin);
    end = start + length;
    any = true;
  }
  // For "empty" and "spacers only", `end` stays at the origin, so the box's minimum length along
  // its axis must be 0.
  EXPECT_EQ(end, origin + (vertical ? min.height : min.width));
}

// Sizes follow the MinimumCase encoding; 1000 marks the one hidden child.
const MinimumCase kMinimumCases[] = {
    {"solid, spacer, solid", {10, -1, 20}},
    {"spacer first", {-1, 10, 20}},
    {"spacer last", {10, 20, -1}},
    {"spacers only", {-1, -1}},
    {"two spacers between", {10, -1, -1, 20}},
    {"spacers around one", {-1, 10, -1}},
    {"no spacer", {10, 20, 5}},
    {"hidden child beside a spacer", {10, 1000, -1, 20}},
    {"empty", {}},
};

// GoogleTest names may hold only letters, digits and underscores, so other characters become '_'.
// The axis prefix keeps the vbox and hbox variants of a case apart.
INSTANTIATE_TEST_SUITE_P(Boxes, AtMinimum,
                         ::testing::Combine(::testing::ValuesIn(kMinimumCases), ::testing::Bool()),
                         [](const auto& p) {
                           std::string n = std::get<0>(p.param).name;
                           for (char& ch : n)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return (std::get<1>(p.param) ? "vbox_" : "hbox_") + n;
                         });

// Kept measurements: after every kind of change, a tree measures what a tree built with the
// change from the start measures. Each case builds the same tree twice: with `change` applied
// to the measured tree, and fresh with it.
struct ChangeCase {
  std::string name;
  // Builds the tree; with `changed`, as it is after the change.
  std::function<ObjectPtr(bool changed, std::function<void()>& change)> build;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

class KeptSizes : public ::testing::TestWithParam<ChangeCase> {};

// The tree is measured and placed first, so any kept sizes exist before `change` runs. The change
// must then invalidate them all the way up to the outermost container.
TEST_P(KeptSizes, FollowEveryChange) {
  const auto& c = GetParam();
  std::function<void()> change;
  // Only this build's `change` is used; the fresh build below fills a throwaway one.
  ObjectPtr tree = c.build(false, change);
  const Size before = tree->minSize();
  const float widths[] = {40, 120, 400};
  std::vector<float> heightsBefore;
  for (float w : widths) heightsBefore.push_back(tree->heightForWidth(w));
  // A placement before the change exercises sizes kept from layout as well as from measuring.
  tree->place({0, 0, 400, 300});
  ASSERT_TRUE(change);
  change();
  std::function<void()> unused;
  ObjectPtr fresh = c.build(true, unused);
  EXPECT_EQ(tree->minSize(), fresh->minSize());
  // `differs` guards against a case whose change leaves every measurement equal, which would pass
  // even with stale sizes.
  bool differs = tree->minSize() != before;
  for (size_t i = 0; i < std::size(widths); ++i) {
    EXPECT_EQ(tree->heightForWidth(widths[i]), fresh->heightForWidth(widths[i])) << widths[i];
    differs = differs || tree->heightForWidth(widths[i]) != heightsBefore[i];
  }
  EXPECT_TRUE(differs) << "the change should change a size";
  // And the layout follows: both trees place their parts alike.
  tree->place({0, 0, 400, 300});
  fresh->place({0, 0, 400, 300});
  // Walks both trees in step. Counts must match everywhere, while bounds are compared only for
  // visible objects, because a hidden one need not have been placed.
  std::function<void(const ObjectPtr&, const ObjectPtr&)> same = [&](const ObjectPtr& a,
                                                                     const ObjectPtr& b) {
    ASSERT_EQ(a->children().size(), b->children().size());
    if (a->visible()) {
      EXPECT_EQ(a->bounds(), b->bounds());
    }
    // Null children, such as the absent regions of the Border built in nest, are skipped.
    for (size_t i = 0; i < a->children().size(); ++i)
      if (a->children()[i]) same(a->children()[i], b->children()[i]);
  };
  same(tree, fresh);
}

// The measured object sits deep in containers, so its change has to reach the outermost one.
ObjectPtr nest(ObjectPtr o) {
  // Puts the object inside a VBox, Padded, Form, Border and Stack, so a change must pass through
  // five container kinds to reach the root.
  auto form = tk::Form::create();
  form->append(box(30, 10), tk::Padded::create(tk::VBox::create({box(5, 5), std::move(o)})));
  return tk::Stack::create({tk::Border::create(box(0, 8), nullptr, box(12, 3), nullptr, form)});
}

// The text is long enough that wrapping and truncation change its measurements at the test widths.
const std::string kLong = "Sites would feel snappier with another resolver, which answers faster.";

// A long text with one property changed.
ChangeCase textCase(std::string name, void (*apply)(tk::Text&)) {
  // `apply` is a plain function pointer, so the lambdas can capture it by value. The change lambda
  // holds `t` so the text outlives build.
  return {std::move(name), [apply](bool on, std::function<void()>& change) {
            auto t = tk::Text::create(kLong, {});
            if (on) apply(*t);
            change = [t, apply] { apply(*t); };
            return nest(t);
          }};
}

const ChangeCase kChangeCases[] = {
    {"text: text",
     [](bool on, auto& change) {
       // Wrapping is set in both builds, so the longer text shows up as extra height at the narrow
       // widths as well as extra width.
       auto t = tk::Text::create(on ? kLong + " Really." : kLong, {});
       t->setWrapping(tk::Wrapping::Word);
       change = [t] { t->setText(kLong + " Really."); };
       return nest(t);
     }},
    textCase("text: size", [](tk::Text& t) { t.setTextSize(22); }),
    textCase("text: style", [](tk::Text& t) { t.setStyle({.bold = true}); }),
    textCase("text: wrapping", [](tk::Text& t) { t.setWrapping(tk::Wrapping::Word); }),
    textCase("text: truncation", [](tk::Text& t) { t.setTruncation(tk::Truncation::Ellipsis); }),
    {"label: text",
     [](bool on, auto& change) {
       auto l = tk::Label::create(on ? kLong : "short");
       l->setWrapping(tk::Wrapping::Word);
       change = [l] { l->setText(kLong); };
       return nest(l);
     }},
    {"label: style and wrapping",
     [](bool on, auto& change) {
       auto l = tk::Label::create(kLong);
       if (on) {
         l->setStyle({.bold = true});
         l->setWrapping(tk::Wrapping::Word);
       }
       change = [l] {
         l->setStyle({.bold = true});
         l->setWrapping(tk::Wrapping::Word);
       };
       return nest(l);
     }},
    {"button: text",
     [](bool on, auto& change) {
       // The longer caption widens the button; the case checks that setText re-measures it.
       auto b = tk::Button::create(on ? "Running\u2026" : "Run", nullptr);
       change = [b] { b->setText("Running\u2026"); };
       return nest(b);
     }},
    {"rectangle: minimum size",
     [](bool on, auto& change) {
       // The fresh tree gets 70 x 50 directly, while the measured one starts at 7 x 5 and is
       // enlarged by setMinSize.
       auto r = box(on ? 70 : 7, on ? 50 : 5);
       change = [r] { r->setMinSize({70, 50}); };
       return nest(r);
     }},
    {"visibility: hide",
     [](bool on, auto& change) {
       auto r = box(70, 50);
       if (on) r->hide();
       change = [r] { r->hide(); };
       return nest(r);
     }},
    {"visibility: show",
     [](bool on, auto& change) {
       auto r = box(70, 50);
       if (!on) r->hide();
       change = [r] { r->show(); };
       return nest(r);
     }},
    {"children: add and remove",
     [](bool on, auto& change) {
       auto a = box(70, 50), b = box(9, 9);
       // The fresh tree holds the result of the change: `a` removed and an 8 x 80 box added after
       // `b`.
       auto v = tk::VBox::create(on ? std::vector<ObjectPtr>{b, box(8, 80)}
                                    : std::vector<ObjectPtr>{a, b});
       change = [v, a] {
         v->remove(a);
         v->add(box(8, 80));
       };
       return nest(v);
     }},
    {"children: replace all",
     [](bool on, auto& change) {
       auto h = tk::HBox::create({box(10, 10)});
       // The replacement includes a spacer, so the HBox's spare room handling is compared after
       // setChildren too.
       if (on) h->setChildren({box(60, 20), tk::Spacer::create(), box(30, 40)});
       change = [h] { h->setChildren({box(60, 20), tk::Spacer::create(), box(30, 40)}); };
       return nest(h);
     }},
    {"children: removeAll",
     [](bool on, auto& change) {
       // Here the change empties the box. The fresh tree is the empty VBox, and the measured tree
       // starts filled.
       auto v = tk::VBox::create();
       if (!on) v->setChildren({box(60, 20), box(30, 40)});
       change = [v] { v->removeAll(); };
       return nest(v);
     }},
    {"children: stack and form grow",
     [](bool on, auto& change) {
       auto s = tk::Stack::create({box(10, 10)});
       auto f = tk::Form::create();
       f->append(box(20, 5), box(5, 5));
       if (on) {
         s->add(box(90, 15));
         f->append(box(44, 5), box(5, 30));
       }
       change = [s, f] {
         s->add(box(90, 15));
         f->append(box(44, 5), box(5, 30));
       };
       // Both a Stack and a Form grow, inside one VBox, so both kinds must pass on their growth.
       return nest(tk::VBox::create({s, f}));
     }},
    {"scroll: minimum size",
     [](bool on, auto& change) {
       auto sc = tk::VScroll::create(box(10, 500));
       sc->setMinSize({0, on ? 200.0f : 100.0f});
       change = [sc] { sc->setMinSize({0, 200}); };
       return nest(sc);
     }},
    {"a child moved to another box",
     [](bool on, auto& change) {
       // After the move the child's changes reach its new box, and the old one forgets it.
       auto moving = box(20, 20);
       // The fresh tree has the moved child's final state as a new 66 x 33 box in `to` and nothing
       // in `from`.
       auto from = tk::VBox::create(on ? std::vector<ObjectPtr>{} : std::vector<ObjectPtr>{moving});
       auto to =
           tk::HBox::create(on ? std::vector<ObjectPtr>{box(66, 33)} : std::vector<ObjectPtr>{});
       change = [moving, from, to] {
         from->remove(moving);
         to->add(moving);
         moving->setMinSize({66, 33});
       };
       return nest(tk::VBox::create({from, to}));
     }},
};

// Same name cleaning as for the Boxes suite.
INSTANTIATE_TEST_SUITE_P(Changes, KeptSizes, ::testing::ValuesIn(kChangeCases), [](const auto& p) {
  std::string n = p.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

// The default theme with another padding, or with its own (0).
class Padding final : public tk::Theme {
 public:
  // A padding of 0 or below falls back to the default theme's value.
  explicit Padding(float padding) : padding_(padding) {}
  tk::Color color(std::string_view n, tk::ThemeVariant v) const override {
    return tk::defaultTheme().color(n, v);
  }
  tk::FontFace font(tk::TextStyle s) const override { return tk::defaultTheme().font(s); }
  std::shared_ptr<const tk::IconGlyph> icon(std::string_view n) const override {
    return tk::defaultTheme().icon(n);
  }
  // Only "padding" is overridden; every other size, color, font and icon comes from the default
  // theme.
  float size(std::string_view n) const override {
    return n == "padding" && padding_ > 0 ? padding_ : tk::defaultTheme().size(n);
  }

 private:
  float padding_;
};

TEST(KeptSizes, ANewThemeMeasuresAgain) {
  auto v = tk::Padded::create(tk::VBox::create({box(10, 10), box(10, 10)}));
  EXPECT_EQ(v->minSize(), (Size{22, 38}));
  // With padding 20 the VBox is 10 x (10 + 20 + 10) = 10 x 40, and Padded adds 20 on each side: 50
  // x 80. The same `v` must report it without any call besides minSize.
  tk::setCurrentTheme(std::make_shared<Padding>(20));
  EXPECT_EQ(v->minSize(), (Size{50, 80}));
  // Padding(0) measures as the default again, which also leaves later tests with a padding of 6.
  tk::setCurrentTheme(std::make_shared<Padding>(0));
  EXPECT_EQ(v->minSize(), (Size{22, 38}));
}

// A list that lays out only its rows in view: those are placed, drawn and hit; scrolling brings
// the next ones in; the list still measures every row.
TEST(RowsInView, OnlyTheRowsInSightAreLaidOutAndDrawn) {
  auto list = tk::VBox::create();
  list->setOnlyRowsInView(true);
  std::vector<std::shared_ptr<tk::Rectangle>> insides;
  for (int i = 0; i < 1000; ++i) {
    auto inside = box(10, 44);
    // The row index is stored in the fill as red = i % 256 and green = i / 256 with blue 0, which
    // drawnRows decodes back.
    inside->setFill(
        {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256), 0, 255});
    insides.push_back(inside);
    list->add(tk::Padded::create(inside));  // rows 56 high, 62 apart
  }
  auto scroll = tk::VScroll::create(list);
  auto root = tk::Border::create(box(10, 100), nullptr, nullptr, nullptr, scroll);
  root->place({0, 0, 300, 400});  // the view: y 106 to 400, 294 high
  // The list measures all 1000 rows, 56 high and 62 apart, less the trailing padding: 61994.
  EXPECT_EQ(list->heightForWidth(300), 1000 * 62 - 6);
  // Keeps the painted rectangles that are 288 wide (300 less twice the padding) and have blue 0,
  // that is the row insides, and returns their row indices in paint order.
  auto drawnRows = [&] {
    tk::testing::RecordingPainter p;
    root->paint(p);
    std::vector<int> rows;
    for (const auto& d : p.drawn)
      if (d.kind == "rect" && d.color.b == 0 && d.rect.width == 288)
        rows.push_back(d.color.r + 256 * d.color.g);
    return rows;
  };
  // The view is 294 high. Row 4 starts 248 into it and row 5 would start at 310, so rows 0 to 4
  // are drawn.
  EXPECT_EQ(drawnRows(), (std::vector<int>{0, 1, 2, 3, 4}));
  // Row 4 starts at 106 + 4 * 62 = 354, and its inside is inset by 6 to (6, 360).
  EXPECT_EQ(insides[4]->bounds(), (Rect{6, 106 + 4 * 62 + 6, 288, 44}));
  // Rows out of view still get their position from the list.
  EXPECT_EQ(list->children()[999]->bounds().y, 106 + 999 * 62);
  // The inside of a row out of view keeps default bounds, because its Padded is not laid out.
  EXPECT_EQ(insides[999]->bounds(), Rect{}) << "never laid out";

  // Offset 31010 puts row 500's top 10 above the view, and row 505 would start 300 into it, past
  // 294.
  scroll->scrollTo(62 * 500 + 10);
  EXPECT_EQ(drawnRows(), (std::vector<int>{500, 501, 502, 503, 504}));
  // 106 + 124 - 10 + 6 = 226.
  EXPECT_EQ(insides[502]->bounds(), (Rect{6, 106 + 2 * 62 - 10 + 6, 288, 44}));
  // A change to a row out of sight is not in view; one in sight is.
  tk::testing::RecordingPainter p;
  // Painted first, so the two fill changes that follow are the only changes since the last paint.
  root->paint(p);
  insides[10]->setFill({1, 2, 3, 255});
  EXPECT_FALSE(root->changedInView());
  insides[502]->setFill({1, 2, 3, 255});
  EXPECT_TRUE(root->changedInView());
}

TEST(VScroll, ScrollsVerticallyWithinTheContent) {
  auto content = box(100, 1000);
  auto scroll = tk::VScroll::create(content);
  scroll->place({0, 0, 200, 300});
  // The content takes the scroll's full width and its own full height of 1000.
  EXPECT_EQ(content->bounds(), (Rect{0, 0, 200, 1000}));
  scroll->scrollTo(250);
  // Placing again after scrollTo shows the new offset in the content's bounds.
  scroll->place(scroll->bounds());
  EXPECT_EQ(content->bounds(), (Rect{0, -250, 200, 1000}));
  // The offset is clamped to content height less view height: 1000 - 300 = 700. Negative requests
  // clamp to 0.
  scroll->scrollTo(5000);
  EXPECT_EQ(scroll->offset(), 700);
  scroll->scrollTo(-5);
  EXPECT_EQ(scroll->offset(), 0);
  EXPECT_EQ(scroll->minSize(), (Size{100, 32}));  // room for its bar unless set higher
  // The wheel scrolls it (down is negative), and only inside it.
  EXPECT_FALSE(scroll->wheel({10, 400}, -1));
  // The point (10, 400) lies below the 300-high scroll, so that wheel is refused. This one is
  // inside, and scrolling down with -1 raises the offset.
  EXPECT_TRUE(scroll->wheel({10, 10}, -1));
  EXPECT_GT(scroll->offset(), 0);
  EXPECT_EQ(content->bounds().y, -scroll->offset());
}

TEST(AppTabs, FirstTabSelectedBarOnTopContentBelow) {
  auto a = box(10, 10), b = box(10, 200);
  auto tabs = tk::AppTabs::create({{"One", a}, {"Two", b}});
  EXPECT_EQ(tabs->selectedIndex(), 0);
  tabs->place({0, 0, 400, 300});
  // The content area starts one padding below the tab bar and takes the rest of the 300 height.
  const float top = tabs->barHeight() + 6;
  EXPECT_EQ(a->bounds(), (Rect{0, top, 400, 300 - top}));
  // The minimum holds the tallest tab.
  EXPECT_EQ(tabs->minSize().height, top + 200);
  // A press on the second tab's title selects it.
  const Rect second = tabs->tabRect(1);
  EXPECT_GT(second.x, tabs->tabRect(0).x);
  // A press 2 points inside the second title's rectangle.
  tabs->mouseDown({second.x + 2, second.y + 2});
  EXPECT_EQ(tabs->selectedIndex(), 1);
  // Only the selected tab's content is a child, so after the switch it is `b` alone.
  ASSERT_EQ(tabs->children().size(), 1u);
  EXPECT_EQ(tabs->children()[0], b);
}

TEST(WrappingLabel, HeightFollowsTheWidthItIsGiven) {
  auto label = tk::Label::create(
      "A wrapping label breaks its text at blanks into as many lines as the width needs.");
  label->setWrapping(tk::Wrapping::Word);
  const float wide = label->heightForWidth(2000);
  const float narrow = label->heightForWidth(120);
  // The narrow height must exceed twice the wide height less 8, so at 120 the text must take
  // clearly more lines than at 2000.
  EXPECT_GT(narrow, 2 * (wide - 8));
  // In a box it gets the box's width, and the box grows with it.
  auto vbox = tk::VBox::create({label, box(10, 10)});
  vbox->place({0, 0, 120, 1000});
  // Placing the VBox at width 120 gives the label the height it measured for that width.
  EXPECT_EQ(label->bounds().height, narrow);
  // The box's height for 120 is the label's wrapped height, one padding and the 10-high box.
  EXPECT_EQ(vbox->heightForWidth(120), narrow + 6 + 10);
  // Each wrapped line, measured as a label of its own, has to fit in the 120 width.
  for (const auto& line : label->lines())
    EXPECT_LE(tk::Label::create(line)->minSize().width, 120) << line;
}

TEST(Window, InsetsItsContentByThePadding) {
  auto app = tk::App::create("test.example.app");
  auto window = app->newWindow("t");
  auto content = box(10, 10);
  window->setContent(content);
  // 780 - 2 * 6 = 768 and 660 - 2 * 6 = 648, starting at (6, 6).
  window->layoutFor({780, 660});
  EXPECT_EQ(content->bounds(), (Rect{6, 6, 768, 648}));
}

}  // namespace
