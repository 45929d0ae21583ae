// How a drawn frame reaches the screen. Where the back buffer keeps the last frame, a frame
// need redraw only what changed: on Linux, Mesa's GLX (software or hardware) copies a part of
// the back buffer to the window and leaves the back buffer as it was; elsewhere every frame is
// drawn whole and swapped.
#pragma once

#include "toolkit/geometry.h"

struct GLFWwindow;

namespace tk::detail {

// What showing a frame does, decided once it is drawn.
struct Presentation {
  enum class Kind { Nothing, Part, Whole };
  Kind kind = Kind::Nothing;
  PixelRect part;  // for Part: in the drawable, rows counted from the bottom as GLX counts them
  friend bool operator==(const Presentation&, const Presentation&) = default;
};

// For a frame drawn for a framebuffer of `drawnFor` whose `area` (pixels from the top left)
// changed, in a drawable that is `drawable` now. A window resized since the frame began takes
// the frame whole: the swap fits it to the window, where a copied part placed for the old size
// would reach outside the new buffer. Otherwise the area, cut to the drawable, is copied.
Presentation presentation(PixelRect area, PixelSize drawnFor, PixelSize drawable);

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
  // Shows the back buffer, drawn for a framebuffer of `drawnFor`: only `area` of it (pixels
  // from the top left) when the last frame is kept, else all of it. Returns false when the back
  // buffer no longer holds this frame (it was swapped: the next frame must be drawn whole).
  // Never ends the process, whatever the window system says.
  bool show(PixelRect area, PixelSize drawnFor);

 private:
  GLFWwindow* window_;
  void (*copy_)() = nullptr;  // glXCopySubBufferMESA where the window system has it
};

}  // namespace tk::detail
