// The window's frame loop: when a frame is due, and what one frame does (lay out, paint, draw
// whole or only what changed, present). A frame is drawn only when it would differ from the
// last one: an object in view changed (the tree tracks that, see object.h), the window was
// exposed, resized or restored (Loop::wholeFrame), or an animation in view is due, at
// kAnimationFps. Nothing is drawn while the window is minimised or unmapped; its first frame
// after that redraws everything.
#pragma once

#include "toolkit/app.h"
#include "toolkit/frame_check.h"
#include "toolkit/gl_textures.h"
#include "toolkit/placement.h"
#include "toolkit/present.h"

namespace tk::detail {

// An indeterminate bar needs no more to look smooth, and costs half of a 60 Hz display's rate.
inline constexpr double kAnimationFps = 30;

struct Loop {
  Window* window = nullptr;
  GLFWwindow* glfw = nullptr;
  float scale = 1;
  float newScale = 1;      // from the content-scale callback; applied before the next frame
  PixelSize limits;        // the size limits last given to the window system
  ScreenRect room;         // where the inside fits with its frame (empty: no monitor known)
  bool wholeFrame = true;  // the next frame draws the whole window, whatever the tree says
  bool animating = false;  // the last frame drew something that moves
  double nextAnimationFrame = 0;
  Presenter* presenter = nullptr;
  Textures* textures = nullptr;
  PartialFrameCheck* check = nullptr;  // only while TK_CHECK_PARTIAL_FRAMES is set
};

// Sleeps until an event, a queued function or a redraw request arrives, or until the next
// animation frame is due while one runs in view.
void waitForWork(const Loop& l);
// Whether this turn of the loop draws.
bool frameDue(const Loop& l);
// One frame: lay out for the current size, draw, show; notes whether something animates.
void frame(Loop& l);

}  // namespace tk::detail
