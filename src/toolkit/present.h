// How a drawn frame reaches the screen. Where the back buffer keeps the last frame, a frame
// need redraw only what changed: on Linux, Mesa's GLX (software or hardware) copies a part of
// the back buffer to the window and leaves the back buffer as it was; elsewhere every frame is
// drawn whole and swapped.
#pragma once

#include <span>

#include "toolkit/placement.h"

struct GLFWwindow;

namespace tk::detail {

class Presenter {
 public:
  // The window's context must be current.
  explicit Presenter(GLFWwindow* window);
  // True when the back buffer still holds the last frame when the next one starts.
  bool keepsFrame() const { return copy_ != nullptr; }
  // Before a frame drawn whole (the first, or after a resize or an exposure). Where the last
  // frame is kept, the back buffer follows the window's size only after a swap: one is made
  // here, showing the last frame again, before the new one is drawn whole.
  void beginWholeFrame();
  // Shows the back buffer: only `area` of it when the last frame is kept, else all of it.
  // `area` is in framebuffer pixels from the top left.
  void show(ScreenRect area, int framebufferHeight);

 private:
  GLFWwindow* window_;
  void (*copy_)() = nullptr;  // glXCopySubBufferMESA where the window system has it
};

}  // namespace tk::detail
