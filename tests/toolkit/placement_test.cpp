#include "toolkit/placement.h"

#include <gtest/gtest.h>

namespace {

using tk::FrameExtents;
using tk::PixelSize;
using tk::ScreenRect;
using tk::Size;

constexpr Size kRequested{780, 660};
constexpr Size kMinimum{664, 420};

// The frame's outer edges for an inside at `at`.
ScreenRect outer(ScreenRect at, FrameExtents f) {
  return {at.x - f.left, at.y - f.top, at.width + f.left + f.right, at.height + f.top + f.bottom};
}

bool within(ScreenRect inner, ScreenRect outerRect) {
  return inner.x >= outerRect.x && inner.y >= outerRect.y &&
         inner.x + inner.width <= outerRect.x + outerRect.width &&
         inner.y + inner.height <= outerRect.y + outerRect.height;
}

TEST(Placement, OpensInsideTheWorkAreaWithItsWholeFrame) {
  struct Case {
    const char* name;
    float scale;
    ScreenRect work;
    FrameExtents frame;
    ScreenRect want;  // the inside
  };
  const Case cases[] = {
      // 1170 x 990 does not fit under a 45 px title bar above a 40 px task bar: only the height
      // gives way, and the title bar starts at the top of the screen.
      {"150%, task bar", 1.5f, {0, 0, 1920, 1040}, {11, 45, 11, 11}, {375, 45, 1170, 984}},
      {"1024x600, no frame", 1, {0, 0, 1024, 600}, {}, {122, 0, 780, 600}},
      {"1024x600, title bar", 1, {0, 0, 1024, 600}, {1, 30, 1, 1}, {122, 30, 780, 569}},
      {"larger screen", 1, {0, 0, 2560, 1400}, {8, 31, 8, 8}, {890, 381, 780, 660}},
      {"task bar at the left", 1, {60, 0, 1220, 720}, {0, 30, 0, 0}, {280, 45, 780, 660}},
      {"task bar at the top", 1, {0, 40, 1366, 728}, {0, 30, 0, 0}, {293, 89, 780, 660}},
      {"monitor at the left", 1, {-1920, 0, 1920, 1040}, {8, 31, 8, 8}, {-1350, 201, 780, 660}},
      // Nothing known of the frame: the inside is placed as if there were none.
      {"frame extents unknown", 1, {0, 0, 800, 600}, {}, {10, 0, 780, 600}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenRect at = tk::openingPlacement(kRequested, kMinimum, c.scale, c.work, c.frame);
    EXPECT_EQ(at, c.want);
    EXPECT_TRUE(within(outer(at, c.frame), c.work));
  }
}

TEST(Placement, TheWholeFrameWinsOverTheMinimumOnATinyScreen) {
  const ScreenRect work{0, 0, 640, 400};
  const FrameExtents frame{2, 24, 2, 2};
  const ScreenRect at = tk::openingPlacement(kRequested, kMinimum, 1, work, frame);
  EXPECT_EQ(at, (ScreenRect{2, 24, 636, 374}));
  // The window system is told no larger a minimum than fits either.
  EXPECT_EQ(tk::minimumInside(kMinimum, 1, tk::insideRoom(work, frame)), (PixelSize{636, 374}));
}

TEST(Placement, OpensAtLeastAtTheMinimumWhereItFits) {
  // A request below the content's minimum opens at the minimum, scaled and rounded up.
  const ScreenRect at =
      tk::openingPlacement({300, 200}, {664.2f, 420}, 1.5f, {0, 0, 1920, 1080}, {});
  EXPECT_EQ(at.width, 997);
  EXPECT_EQ(at.height, 630);
}

TEST(Placement, MinimumIsScaledRoundedUpAndCappedByTheRoom) {
  struct Case {
    float scale;
    ScreenRect room;
    PixelSize want;
  };
  const Case cases[] = {
      {1, {0, 0, 1024, 600}, {664, 420}},
      {1.5f, {0, 0, 1920, 1040}, {996, 630}},
      {1.25f, {0, 0, 1024, 500}, {830, 500}},  // 525 high would not fit
      {2, {}, {1328, 840}},                    // no monitor known: nothing to cap by
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(tk::minimumInside(kMinimum, c.scale, c.room), c.want);
  }
}

}  // namespace
