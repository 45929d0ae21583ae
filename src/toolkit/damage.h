// Which parts of a window a frame redraws when the window keeps its last frame, and which pixels
// each draw command then reaches: plain arithmetic, kept apart from the window so it can be
// tested.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "toolkit/geometry.h"

namespace tk {

// Few enough that drawing the frame once per area stays cheaper than drawing it whole.
inline constexpr std::size_t kMaxRedrawAreas = 4;

// The areas to redraw, in pixels of a window `width` x `height`, from the changed areas in the
// same pixels: each grown outwards to whole pixels and by `margin`, kept inside the window. Areas
// that meet are joined; while more than `maxAreas` remain, the two whose union adds the least is
// joined. When they cover over half the window, the whole window is one area. Empty when nothing
// changed inside the window.
std::vector<PixelRect> redrawAreas(std::span<const Rect> changed, int width, int height,
                                   int margin = 1, std::size_t maxAreas = kMaxRedrawAreas);
// The smallest rectangle holding all of them; empty for none.
PixelRect enclosing(std::span<const PixelRect> areas);

// A draw command's clip rectangle as Dear ImGui keeps it: corners in window units (x0, y0, x1,
// y1), `scale` framebuffer pixels each.
struct ClipCorners {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const ClipCorners&, const ClipCorners&) = default;
};

// The framebuffer pixels that the OpenGL2 backend's scissor lets a command with this clip draw
// on: it converts each of left, bottom, width and height to whole pixels on its own, by
// truncation, so a fractional edge does not always fall where rounding would put it.
PixelRect scissorPixels(ClipCorners clip, Size scale, int framebufferHeight);
// A clip whose scissor is exactly `pixels` (edges a quarter pixel inside each truncation step,
// so float error cannot move them).
ClipCorners clipForPixels(PixelRect pixels, Size scale);
// The clip that draws a command, in a frame redrawn only inside `area` (framebuffer pixels),
// on exactly those pixels its whole frame would give it inside the area.
ClipCorners clipInside(ClipCorners clip, PixelRect area, Size scale, int framebufferHeight);

}  // namespace tk
