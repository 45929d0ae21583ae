#include "toolkit/window_input.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <utility>

namespace tk::detail {
namespace {

Loop& loopOf(GLFWwindow* w) {
  return *static_cast<Loop*>(glfwGetWindowUserPointer(w));
}

void onCursor(GLFWwindow* w, double x, double y) {
  Loop& l = loopOf(w);
  l.window->input().pointerMoved(
      {static_cast<float>(x) / l.scale, static_cast<float>(y) / l.scale});
}

// GLFW reports no motion when the pointer comes back to the pixel where it left the window;
// where it enters is taken as a motion, so hover and clicks resume at once.
void onCursorEnter(GLFWwindow* w, int entered) {
  if (!entered) {
    loopOf(w).window->input().pointerLeft();
    return;
  }
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  onCursor(w, x, y);
}

void onButton(GLFWwindow* w, int button, int action, int) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  Input& input = loopOf(w).window->input();
  if (action == GLFW_PRESS)
    input.buttonPressed();
  else
    input.buttonReleased();
}

void onScroll(GLFWwindow* w, double, double dy) {
  loopOf(w).window->input().wheel(static_cast<float>(dy));
}

Key keyOf(int key) {
  static constexpr std::pair<int, Key> kKeys[] = {
      {GLFW_KEY_TAB, Key::Tab},        {GLFW_KEY_SPACE, Key::Space},
      {GLFW_KEY_ENTER, Key::Enter},    {GLFW_KEY_KP_ENTER, Key::Enter},
      {GLFW_KEY_LEFT, Key::Left},      {GLFW_KEY_RIGHT, Key::Right},
      {GLFW_KEY_UP, Key::Up},          {GLFW_KEY_DOWN, Key::Down},
      {GLFW_KEY_PAGE_UP, Key::PageUp}, {GLFW_KEY_PAGE_DOWN, Key::PageDown},
      {GLFW_KEY_HOME, Key::Home},      {GLFW_KEY_END, Key::End},
  };
  for (const auto& [glfw, k] : kKeys)
    if (glfw == key) return k;
  return Key::Unknown;
}

void onKey(GLFWwindow* w, int key, int, int action, int mods) {
  if (action == GLFW_RELEASE) return;
  const Key k = keyOf(key);
  if (k == Key::Unknown) return;
  // A held Space or Enter presses a button once, not at the key-repeat rate.
  if (action == GLFW_REPEAT && (k == Key::Space || k == Key::Enter)) return;
  loopOf(w).window->input().keyPressed(k, {.shift = (mods & GLFW_MOD_SHIFT) != 0,
                                           .ctrl = (mods & GLFW_MOD_CONTROL) != 0,
                                           .alt = (mods & GLFW_MOD_ALT) != 0});
}

void onContentScale(GLFWwindow* w, float sx, float) {
  loopOf(w).newScale = std::max(1.0f, sx);
}

// The window needs a whole frame for a reason the tree does not see. Input that changes
// objects needs no call: the objects ask.
void onRefresh(GLFWwindow* w) {
  loopOf(w).wholeFrame = true;
}
void onResize(GLFWwindow* w, int, int) {
  loopOf(w).wholeFrame = true;
}
void onIconify(GLFWwindow* w, int iconified) {
  if (iconified == GLFW_FALSE) loopOf(w).wholeFrame = true;
}

}  // namespace

void connectCallbacks(GLFWwindow* w, Loop* loop) {
  glfwSetWindowUserPointer(w, loop);
  glfwSetCursorPosCallback(w, onCursor);
  glfwSetMouseButtonCallback(w, onButton);
  glfwSetScrollCallback(w, onScroll);
  glfwSetCursorEnterCallback(w, onCursorEnter);
  glfwSetKeyCallback(w, onKey);
  glfwSetWindowContentScaleCallback(w, onContentScale);
  glfwSetWindowRefreshCallback(w, onRefresh);
  glfwSetFramebufferSizeCallback(w, onResize);
  glfwSetWindowIconifyCallback(w, onIconify);
}

}  // namespace tk::detail
