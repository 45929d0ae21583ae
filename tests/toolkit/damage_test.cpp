// Which parts of the window a frame that redraws only its changes draws again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "toolkit/damage.h"

namespace tk {
static void PrintTo(const ScreenRect& r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << "," << r.width << "," << r.height << "}";
}
}  // namespace tk

namespace {

using tk::Rect;
using tk::ScreenRect;

TEST(RedrawAreas, Table) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct Case {
    const char* what;
    std::vector<Rect> changed;
    std::vector<ScreenRect> areas;  // in any order
  } cases[] = {
      {"nothing changed", {}, {}},
      {"empty areas", {{10, 10, 0, 5}, {10, 10, 5, -1}}, {}},
      {"grown outwards to whole pixels and by the margin", {{10.5f, 20.25f, 5, 5}}, {{9, 19, 8, 8}}},
      {"kept inside the window", {{-5, -5, 10, 10}, {395, 295, 20, 20}},
       {{0, 0, 6, 6}, {394, 294, 6, 6}}},
      {"outside the window", {{500, 10, 10, 10}, {10, -50, 10, 20}}, {}},
      {"overlapping ones joined", {{10, 10, 20, 20}, {25, 25, 20, 20}}, {{9, 9, 37, 37}}},
      {"apart they stay apart", {{10, 10, 10, 10}, {200, 200, 10, 10}},
       {{9, 9, 12, 12}, {199, 199, 12, 12}}},
      {"one bridging two joins all three",
       {{10, 10, 10, 10}, {100, 10, 10, 10}, {15, 12, 90, 4}}, {{9, 9, 102, 12}}},
      {"beyond four, the two whose union adds least are joined",
       {{0, 0, 10, 10}, {100, 0, 10, 10}, {200, 0, 10, 10}, {0, 200, 10, 10}, {14, 200, 10, 10}},
       {{0, 0, 11, 11}, {99, 0, 12, 11}, {199, 0, 12, 11}, {0, 199, 25, 12}}},
      {"most of the window: all of it", {{0, 0, 300, 200}}, {{0, 0, 400, 300}}},
      {"not a number or endless: left out", {{NAN, 0, 10, 10}, {0, 0, kInf, 10}}, {}},
      {"huge: the window", {{-1e30f, -1e30f, 2e30f, 2e30f}}, {{0, 0, 400, 300}}},
  };
  for (const auto& c : cases) {
    auto got = tk::redrawAreas(c.changed, 400, 300);
    auto want = c.areas;
    auto byPlace = [](const ScreenRect& a, const ScreenRect& b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    };
    std::sort(got.begin(), got.end(), byPlace);
    std::sort(want.begin(), want.end(), byPlace);
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST(RedrawAreas, NeverMoreThanAskedAndAlwaysCoveringEveryChange) {
  // A grid of small changes: however they are joined, each lies inside one area.
  std::vector<Rect> changed;
  for (int i = 0; i < 40; ++i)
    changed.push_back({static_cast<float>(i * 37 % 390), static_cast<float>(i * 53 % 290), 3, 3});
  for (size_t most : {1u, 2u, 4u, 8u}) {
    const auto areas = tk::redrawAreas(changed, 400, 300, 1, most);
    EXPECT_LE(areas.size(), most);
    for (const Rect& c : changed) {
      bool inside = false;
      for (const ScreenRect& a : areas) {
        const Rect r{static_cast<float>(a.x), static_cast<float>(a.y),
                     static_cast<float>(a.width), static_cast<float>(a.height)};
        inside |= tk::intersect(r, c) == c;
      }
      EXPECT_TRUE(inside) << c.x << "," << c.y << " with at most " << most;
    }
  }
}

}  // namespace
