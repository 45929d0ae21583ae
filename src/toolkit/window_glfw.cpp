// Window::showAndRun over GLFW + OpenGL 2.1: opens the window where it fits, sets up Dear ImGui
// (used for drawing only: input goes from GLFW callbacks to our own tree) and runs the frame
// loop until the window closes. The pieces: gl_textures (uploads), gl_painter (our drawing as
// ImGui shapes), window_input (callbacks), frame_loop (when and what to draw), frame_draw (whole
// or in part), present (to the screen), frame_check (the partial-frame self-check),
// window_icon.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>

#include "toolkit/app.h"
#include "toolkit/frame_loop.h"
#include "toolkit/main_queue.h"
#include "toolkit/notice.h"
#include "toolkit/text.h"
#include "toolkit/window_icon.h"
#include "toolkit/window_input.h"

namespace tk {
namespace {

// The primary monitor's work area, or its whole screen where the window system tells none.
bool workArea(ScreenRect* area) {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (!monitor) return false;
  ScreenRect a;
  glfwGetMonitorWorkarea(monitor, &a.x, &a.y, &a.width, &a.height);
  if (a.width <= 0 || a.height <= 0) {
    const GLFWvidmode* mode = glfwGetVideoMode(monitor);
    if (!mode) return false;
    glfwGetMonitorPos(monitor, &a.x, &a.y);
    a.width = mode->width;
    a.height = mode->height;
  }
  *area = a;
  return true;
}

// The opening size and place: the requested size where the frame fits the work area, else the
// room there is; centred with its frame when asked. Without a monitor the window system decides.
void place(detail::Loop& l, Size requested, bool centre) {
  ScreenRect area;
  if (!workArea(&area)) return;
  FrameExtents f;
  glfwGetWindowFrameSize(l.glfw, &f.left, &f.top, &f.right, &f.bottom);
  l.room = insideRoom(area, f);
  const ScreenRect at = openingPlacement(requested, l.window->minSize(), l.scale, area, f);
  glfwSetWindowSize(l.glfw, at.width, at.height);
  if (centre) glfwSetWindowPos(l.glfw, at.x, at.y);
}

bool cannotOpen(const std::string& title) {
  const char* why = nullptr;
  glfwGetError(&why);
  detail::tellCannotOpen(title, why ? why : "unknown reason");
  detail::closeMainQueue();
  return false;
}

void wake() {
  glfwPostEmptyEvent();
}

}  // namespace

bool Window::showAndRun() {
  // Baking the fonts takes about as long as opening the display and the GL context: do both
  // at once. The thread is joined before anything draws.
  std::thread fonts([] { text::atlas(); });
  struct Joiner {
    std::thread& t;
    ~Joiner() {
      if (t.joinable()) t.join();
    }
  } joinFonts{fonts};
  if (!glfwInit()) return cannotOpen(title_);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  const std::string id = app_ ? app_->uniqueID() : "tk";
  glfwWindowHintString(GLFW_X11_CLASS_NAME, id.c_str());
  glfwWindowHintString(GLFW_X11_INSTANCE_NAME, id.c_str());
  GLFWwindow* w = glfwCreateWindow(static_cast<int>(size_.width), static_cast<int>(size_.height),
                                   title_.c_str(), nullptr, nullptr);
  if (!w) {
    cannotOpen(title_);
    glfwTerminate();
    return false;
  }
  glfwMakeContextCurrent(w);
  glfwSwapInterval(1);
  fonts.join();

  detail::Presenter presenter(w);
  std::optional<detail::PartialFrameCheck> check;
  if (detail::PartialFrameCheck::wanted()) check.emplace();
  detail::Loop loop;
  loop.window = this;
  loop.glfw = w;
  loop.presenter = &presenter;
  loop.check = check ? &*check : nullptr;
  float sx = 1, sy = 1;
  glfwGetWindowContentScale(w, &sx, &sy);
  loop.scale = loop.newScale = std::max(1.0f, sx);
  text::setScale(loop.scale);
  place(loop, size_, center_);
  detail::connectCallbacks(w, &loop);

  ImGui::CreateContext(&text::atlas());
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes nothing to disk
  io.LogFilename = nullptr;
  ImGui_ImplOpenGL2_Init();
  std::optional<detail::Textures> textures(std::in_place);
  loop.textures = &*textures;

  detail::setWakeHook(wake);
  // The first frame is drawn before the window is mapped, so it never shows up empty.
  detail::drainMainQueue();
  detail::takeRedrawRequest();
  detail::frame(loop);
  glfwShowWindow(w);
  // Work the first frame on screen does not need waits for it: the icon (a large picture to
  // decode and scale) is for the task bar.
  bool iconSet = !app_;
  while (!glfwWindowShouldClose(w)) {
    detail::waitForWork(loop);
    if (glfwWindowShouldClose(w)) break;
    detail::drainMainQueue();
    if (loop.newScale != loop.scale) {
      // Another monitor: fonts baked for its scale; the layout follows by itself.
      loop.scale = loop.newScale;
      if (text::setScale(loop.scale)) textures->reloadFonts();
      loop.wholeFrame = true;
    }
    if (!detail::frameDue(loop)) continue;
    detail::frame(loop);
    if (!iconSet) {
      detail::setIcon(w, app_->icon());
      iconSet = true;
    }
  }

  const bool checkedClean = !check || check->report();
  // Closed: drop what is queued, stop waking a display that is going away, then tear down.
  detail::closeMainQueue();
  detail::setWakeHook(nullptr);
  ImGui_ImplOpenGL2_Shutdown();
  ImGui::DestroyContext();
  textures.reset();
  glfwDestroyWindow(w);
  glfwTerminate();
  return checkedClean;
}

}  // namespace tk
