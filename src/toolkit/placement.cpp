/*
 * Computes a window's opening rectangle and minimum size in screen pixels. insideRoom removes the
 * frame from the work area, minimumInside rounds the scaled minimum up and caps it to that room,
 * and openingPlacement clamps the scaled request between the two and centres the result.
 */
#include "toolkit/placement.h"

#include <algorithm>
#include <cmath>

namespace tk {
namespace {

int pixels(float units, float scale) {
  return static_cast<int>(std::lround(units * scale));
}

}  // namespace

ScreenRect insideRoom(ScreenRect workArea, FrameExtents frame) {
  return {workArea.x + frame.left, workArea.y + frame.top,
          std::max(1, workArea.width - frame.left - frame.right),
          std::max(1, workArea.height - frame.top - frame.bottom)};
}

ScreenRect openingPlacement(Size requested, Size minimum, float scale, ScreenRect workArea,
                            FrameExtents frame) {
  const ScreenRect room = insideRoom(workArea, frame);
  const PixelSize least = minimumInside(minimum, scale, room);
  // The room cap comes last, so the frame fits even below the minimum.
  const int width = std::min(std::max(pixels(requested.width, scale), least.width), room.width);
  const int height = std::min(std::max(pixels(requested.height, scale), least.height), room.height);
  // E.g. room 1000 wide at x 0, width 800: x is 100.
  return {room.x + (room.width - width) / 2, room.y + (room.height - height) / 2, width, height};
}

PixelSize minimumInside(Size minimum, float scale, ScreenRect room) {
  // Rounded up: the layout never goes below the minimum, so a pixel less would cut it off.
  int width = static_cast<int>(std::ceil(minimum.width * scale));
  int height = static_cast<int>(std::ceil(minimum.height * scale));
  if (room.width > 0 && room.height > 0) {
    width = std::min(width, room.width);
    height = std::min(height, room.height);
  }
  return {width, height};
}

}  // namespace tk
