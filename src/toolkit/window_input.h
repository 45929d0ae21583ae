// GLFW's window callbacks: pointer, wheel and keys go to the window's Input in device-independent
// units; exposure, resizing, restoring and a change of scale ask the loop for a whole frame.
#pragma once

#include "toolkit/frame_loop.h"

namespace tk::detail {

// The callbacks reach `loop` through the window's user pointer; it must outlive the window.
void connectCallbacks(GLFWwindow* window, Loop* loop);

}  // namespace tk::detail
