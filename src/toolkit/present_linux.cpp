#include <GL/glx.h>
#include <GLFW/glfw3.h>

#include "toolkit/present.h"

namespace tk::detail {

Presenter::Presenter(GLFWwindow* window) : window_(window) {
  // Copying part of the back buffer never changes it, so it always holds the last frame whole.
  if (glXGetCurrentDisplay() && glfwExtensionSupported("GLX_MESA_copy_sub_buffer"))
    copy_ = glfwGetProcAddress("glXCopySubBufferMESA");
  // Frames are paced by the loop; a swap is rare here and need not wait for the display.
  if (copy_) glfwSwapInterval(0);
}

void Presenter::beginWholeFrame() {
  if (copy_) glfwSwapBuffers(window_);
}

void Presenter::show(ScreenRect a, int framebufferHeight) {
  if (!copy_) {
    glfwSwapBuffers(window_);
    return;
  }
  if (a.width <= 0 || a.height <= 0) return;
  // GLX counts rows from the bottom.
  reinterpret_cast<PFNGLXCOPYSUBBUFFERMESAPROC>(copy_)(glXGetCurrentDisplay(), glXGetCurrentDrawable(), a.x,
        framebufferHeight - a.y - a.height, a.width, a.height);
}

}  // namespace tk::detail
