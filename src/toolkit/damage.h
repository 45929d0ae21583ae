// Which parts of a window a frame redraws when the window keeps its last frame: plain arithmetic
// over the areas the tree reports changed, kept apart from the window so it can be tested.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/placement.h"

namespace tk {

// Few enough that drawing the frame once per area stays cheaper than drawing it whole.
inline constexpr std::size_t kMaxRedrawAreas = 4;

// The areas to redraw, in pixels of a window `width` x `height`, from the changed areas in the
// same pixels: each grown outwards to whole pixels and by `margin`, kept inside the window. Areas
// that meet are joined; while more than `maxAreas` remain, the two whose union adds the least is
// joined. When they cover over half the window, the whole window is one area. Empty when nothing
// changed inside the window.
std::vector<ScreenRect> redrawAreas(std::span<const Rect> changed, int width, int height,
                                    int margin = 1, std::size_t maxAreas = kMaxRedrawAreas);
// The smallest rectangle holding all of them; empty for none.
ScreenRect enclosing(std::span<const ScreenRect> areas);

}  // namespace tk
