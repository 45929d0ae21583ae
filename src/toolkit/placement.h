// Where a window opens and how small it may be made, in screen pixels: plain arithmetic over what
// the window system reports, kept apart from the window so any screen can be tried in a test.
#pragma once

#include "toolkit/geometry.h"

namespace tk {

// A rectangle of the screen in pixels, e.g. a monitor's work area (the screen less its task bars
// and docks); its origin is not always 0,0 (a task bar at the left or top, a second monitor).
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// What the window system puts around a window's inside (title bar, borders), in pixels. All zero
// where there is no frame, or where the window system does not say.
struct FrameExtents {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The room a window's inside has when its whole frame stays in the work area.
ScreenRect insideRoom(ScreenRect workArea, FrameExtents frame);

// The inside of a window that opens at `requested` (device-independent units, `scale` pixels
// each), never below `minimum`, centred in `workArea` together with its frame. Where the frame
// would not fit, the inside shrinks to the room left (its content scrolls): the whole frame,
// title bar included, is on screen even when that is less than `minimum`.
ScreenRect openingPlacement(Size requested, Size minimum, float scale, ScreenRect workArea,
                            FrameExtents frame);

// The smallest inside the window system is told, in pixels: `minimum` at `scale`, rounded up, but
// no more than `room` (insideRoom), so that a window at its minimum still fits whole. An empty
// room (no monitor known) limits nothing.
PixelSize minimumInside(Size minimum, float scale, ScreenRect room);

}  // namespace tk
