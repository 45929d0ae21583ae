#include <GLFW/glfw3.h>

#include "toolkit/present.h"

namespace tk::detail {

// WGL promises nothing of the back buffer after a swap: every frame is drawn whole.
Presenter::Presenter(GLFWwindow* window) : window_(window) {}

void Presenter::beginWholeFrame() {}

bool Presenter::show(PixelRect, PixelSize) {
  glfwSwapBuffers(window_);
  return false;
}

}  // namespace tk::detail
