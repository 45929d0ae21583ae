#include <GL/glx.h>
#include <GLFW/glfw3.h>

#include "toolkit/present.h"

namespace tk::detail {
namespace {

// Xlib's own error handler ends the process. While one of these lives, an error from the
// presenter's requests is noted instead: a resize landing just before a copy makes the server
// refuse the copy (BadValue, BadMatch), which costs one frame, not the program.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* d) : display_(d) {
    XSync(display_, False);  // errors of earlier requests are not ours to take
    caught_ = 0;
    previous_ = XSetErrorHandler(onError);
  }
  ~XErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
  }
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;
  // Waits for the server's answer to everything sent so far.
  bool failed() {
    XSync(display_, False);
    return caught_ != 0;
  }

 private:
  static int onError(Display*, XErrorEvent* e) {
    caught_ = e->error_code;
    return 0;
  }
  static inline int caught_ = 0;  // the event-loop thread only
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

}  // namespace

Presenter::Presenter(GLFWwindow* window) : window_(window) {
  // Copying part of the back buffer never changes it, so it always holds the last frame whole.
  if (glXGetCurrentDisplay() && glfwExtensionSupported("GLX_MESA_copy_sub_buffer"))
    copy_ = glfwGetProcAddress("glXCopySubBufferMESA");
  // Frames are paced by the loop; a swap is rare here and need not wait for the display.
  if (copy_) glfwSwapInterval(0);
}

void Presenter::beginWholeFrame() {
  if (!copy_) return;
  XErrorTrap trap(glXGetCurrentDisplay());
  glfwSwapBuffers(window_);
}

bool Presenter::show(PixelRect area, PixelSize drawnFor) {
  if (!copy_) {
    glfwSwapBuffers(window_);
    return false;
  }
  Display* display = glXGetCurrentDisplay();
  XErrorTrap trap(display);
  // The window's size once, now that the frame is drawn (a round trip to the server).
  PixelSize now;
  glfwGetFramebufferSize(window_, &now.width, &now.height);
  const Presentation p = presentation(area, drawnFor, now);
  if (p.kind == Presentation::Kind::Part) {
    reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(copy_)(display, glXGetCurrentDrawable(), p.part.x,
                                                         p.part.y, p.part.width, p.part.height);
    // Resized between the look and the copy: the copy was refused; show the frame whole.
    if (!trap.failed()) return true;
  } else if (p.kind == Presentation::Kind::Nothing) {
    return true;
  }
  glfwSwapBuffers(window_);
  return false;
}

}  // namespace tk::detail
