// Which parts of the window a frame that redraws only its changes draws again, and which pixels
// each draw command reaches there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "toolkit/damage.h"
#include "toolkit/present.h"

namespace tk {
static void PrintTo(const PixelRect& r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << "," << r.width << "," << r.height << "}";
}
}  // namespace tk

namespace {

using tk::PixelRect;
using tk::Rect;

TEST(RedrawAreas, Table) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct Case {
    const char* what;
    std::vector<Rect> changed;
    std::vector<PixelRect> areas;  // in any order
  } cases[] = {
      {"nothing changed", {}, {}},
      {"empty areas", {{10, 10, 0, 5}, {10, 10, 5, -1}}, {}},
      {"grown outwards to whole pixels and by the margin",
       {{10.5f, 20.25f, 5, 5}},
       {{9, 19, 8, 8}}},
      {"kept inside the window",
       {{-5, -5, 10, 10}, {395, 295, 20, 20}},
       {{0, 0, 6, 6}, {394, 294, 6, 6}}},
      {"outside the window", {{500, 10, 10, 10}, {10, -50, 10, 20}}, {}},
      {"overlapping ones joined", {{10, 10, 20, 20}, {25, 25, 20, 20}}, {{9, 9, 37, 37}}},
      {"apart they stay apart",
       {{10, 10, 10, 10}, {200, 200, 10, 10}},
       {{9, 9, 12, 12}, {199, 199, 12, 12}}},
      {"one bridging two joins all three",
       {{10, 10, 10, 10}, {100, 10, 10, 10}, {15, 12, 90, 4}},
       {{9, 9, 102, 12}}},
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
    auto byPlace = [](const PixelRect& a, const PixelRect& b) {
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
      for (const PixelRect& a : areas) {
        const Rect r{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.width),
                     static_cast<float>(a.height)};
        inside |= tk::intersect(r, c) == c;
      }
      EXPECT_TRUE(inside) << c.x << "," << c.y << " with at most " << most;
    }
  }
}

// ---- the pixels each draw command reaches -------------------------------------------------

using tk::ClipCorners;

TEST(Scissor, ClipForPixelsGivesExactlyThosePixelsAtAnyFramebufferScale) {
  for (float k : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 3.0f})
    for (PixelRect p : {PixelRect{0, 0, 1, 1}, PixelRect{0, 0, 975, 825}, PixelRect{3, 7, 1, 400},
                        PixelRect{401, 317, 555, 1}, PixelRect{4000, 3000, 95, 2}}) {
      const int fh = 4096;
      EXPECT_EQ(tk::scissorPixels(tk::clipForPixels(p, {k, k}), {k, k}, fh), p)
          << "scale " << k << " at " << p.x << "," << p.y;
    }
  EXPECT_EQ(tk::clipForPixels({5, 5, 0, 3}, {1, 1}), ClipCorners{}) << "no pixels, no clip";
}

TEST(Scissor, TruncatesEachEdgeAsTheBackendDoes) {
  // Left and the flipped bottom are truncated; width and height too, each on its own: row 101,
  // half inside, is left out, and column 19, a quarter inside, too.
  EXPECT_EQ(tk::scissorPixels({10.5f, 100.5f, 20.25f, 200.25f}, {1, 1}, 825),
            (PixelRect{10, 102, 9, 99}));
  EXPECT_EQ(tk::scissorPixels({10, 10, 10.5f, 20}, {1, 1}, 100), PixelRect{}) << "under a pixel";
  EXPECT_EQ(tk::scissorPixels({10, 20, 30, 20}, {1, 1}, 100), PixelRect{}) << "no height";
}

// A software model of the OpenGL2 backend over a framebuffer of colour numbers: each draw command
// paints every pixel its scissor lets through (0 is the background).
struct Command {
  ClipCorners clip;  // window pixels
  int colour;
};

struct Raster {
  int width, height;
  std::vector<int> px = std::vector<int>(static_cast<size_t>(width * height), -1);
  void fill(PixelRect r, int colour) {
    r = tk::intersect(r, {0, 0, width, height});
    for (int y = r.y; y < r.y + r.height; ++y) {
      const auto row = px.begin() + y * width;
      std::fill(row + r.x, row + r.x + r.width, colour);
    }
  }
  void drawWhole(const std::vector<Command>& commands) {
    fill({0, 0, width, height}, 0);
    for (const Command& c : commands) fill(tk::scissorPixels(c.clip, {1, 1}, height), c.colour);
  }
  // As the window draws a frame in part: each area cleared, then every command cut to it.
  void drawInside(const std::vector<Command>& commands, const std::vector<PixelRect>& areas) {
    for (const PixelRect& a : areas) {
      fill(a, 0);
      for (const Command& c : commands)
        fill(tk::scissorPixels(tk::clipInside(c.clip, a, {1, 1}, height), {1, 1}, height),
             c.colour);
    }
  }
};

ClipCorners scaled(Rect r, float s) {
  return {r.x * s, r.y * s, (r.x + r.width) * s, (r.y + r.height) * s};
}

// A tab whose scroll view clips a card, a list inside the card with its own clip, and rows in
// it scrolled by `offset`, one of them hovered (another colour); all in device-independent units
// at fractions of a unit, as layout leaves them.
std::vector<Command> scene(float scale, float offset, int hovered = -1) {
  const Rect tab{3.4f, 30.6f, 190.3f, 130.7f}, card{8.2f, 40.4f, 180.5f, 115.3f},
      list{10.6f, 50.2f, 175.1f, 75.5f};
  std::vector<Command> commands{{scaled(tab, scale), 1},
                                {scaled(tk::intersect(card, tab), scale), 2},
                                {scaled(list, scale), 3}};
  for (int row = 0; row < 8; ++row) {
    const Rect r{list.x, list.y - offset + 15.6f * static_cast<float>(row), list.width, 10.3f};
    const Rect shown = tk::intersect(r, list);
    if (!shown.empty())
      commands.push_back({scaled(shown, scale), (row == hovered ? 20 : 10) + row});
  }
  return commands;
}

// The frame drawn in part over the last frame, against the same frame drawn whole: the list
// scrolled from many fractional starts, and a row hovered where the list's clip cuts it.
TEST(PartialFrame, SameAsTheWholeFrameAtEveryScaleWithFractionalClips) {
  const struct Case {
    const char* what;
    float offsetAfter;  // added to each start
    int hoveredAfter;
  } cases[] = {
      {"scrolled a step", 5.3f, -1},
      {"the row cut by the list's top hovered", 0, 0},
      {"the row cut by the list's bottom hovered", 0, 5},
  };
  for (float scale : {1.0f, 1.25f, 1.5f, 1.75f})
    for (const Case& c : cases) {
      const int width = static_cast<int>(200 * scale), height = static_cast<int>(170 * scale);
      long framesDiffering = 0;
      for (int start = 0; start < 12; ++start) {
        const float before = 3.0f + 0.55f * static_cast<float>(start);
        const auto last = scene(scale, before),
                   next = scene(scale, before + c.offsetAfter, c.hoveredAfter);
        // What the painter reports: every command not in the other frame as it is, where it
        // was and where it is.
        std::vector<Rect> changed;
        for (const auto& [frame, other] : {std::pair{&last, &next}, std::pair{&next, &last}})
          for (const Command& cmd : *frame)
            if (std::none_of(other->begin(), other->end(), [&](const Command& o) {
                  return o.clip == cmd.clip && o.colour == cmd.colour;
                }))
              changed.push_back(
                  {cmd.clip.x0, cmd.clip.y0, cmd.clip.x1 - cmd.clip.x0, cmd.clip.y1 - cmd.clip.y0});
        const auto areas = tk::redrawAreas(changed, width, height);
        ASSERT_FALSE(areas.empty()) << c.what;
        Raster partial{width, height}, whole{width, height};
        partial.drawWhole(last);
        partial.drawInside(next, areas);
        whole.drawWhole(next);
        framesDiffering += partial.px != whole.px;
      }
      EXPECT_EQ(framesDiffering, 0) << c.what << " at scale " << scale;
    }
}

// ---- how a drawn frame reaches the window ----------------------------------------------------

TEST(Presentation, APartWhereTheSizeHeldTheWholeFrameWhereItChanged) {
  using tk::detail::Presentation;
  using Kind = Presentation::Kind;
  const struct Case {
    const char* what;
    PixelRect area;
    tk::PixelSize drawnFor, drawable;
    Presentation want;
  } cases[] = {
      {"a part, rows counted from the bottom",
       {10, 20, 30, 40},
       {860, 700},
       {860, 700},
       {Kind::Part, {10, 640, 30, 40}}},
      {"the whole window as a part",
       {0, 0, 860, 700},
       {860, 700},
       {860, 700},
       {Kind::Part, {0, 0, 860, 700}}},
      {"shrunk since the frame began: whole",
       {0, 600, 860, 100},
       {860, 700},
       {700, 560},
       {Kind::Whole, {}}},
      {"grown since: whole", {10, 20, 30, 40}, {700, 560}, {860, 700}, {Kind::Whole, {}}},
      {"narrower only: whole", {10, 20, 30, 40}, {860, 700}, {859, 700}, {Kind::Whole, {}}},
      {"cut to the drawable",
       {800, 650, 100, 100},
       {860, 700},
       {860, 700},
       {Kind::Part, {800, 0, 60, 50}}},
      {"nothing changed", {}, {860, 700}, {860, 700}, {}},
      {"outside the drawable", {900, 10, 20, 20}, {860, 700}, {860, 700}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tk::detail::presentation(c.area, c.drawnFor, c.drawable), c.want) << c.what;
}

}  // namespace
