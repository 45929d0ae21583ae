#include "toolkit/frame_loop.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/damage.h"
#include "toolkit/frame_draw.h"
#include "toolkit/gl_painter.h"
#include "toolkit/main_queue.h"
#include "toolkit/object.h"

namespace tk::detail {
namespace {

// Tells the window system the smallest size the content fits, whenever that changes. A window
// already smaller (the content grew) is widened once; the layout never goes below it anyway.
// Neither goes beyond the screen's room: there the content is cut off instead.
void fitLimits(Loop& l) {
  const PixelSize least = minimumInside(l.window->minSize(), l.scale, l.room);
  if (least == l.limits) return;
  l.limits = least;
  const int w = least.width, h = least.height;
  glfwSetWindowSizeLimits(l.glfw, w, h, GLFW_DONT_CARE, GLFW_DONT_CARE);
  int ww = 0, wh = 0;
  glfwGetWindowSize(l.glfw, &ww, &wh);
  if (ww < w || wh < h) glfwSetWindowSize(l.glfw, std::max(ww, w), std::max(wh, h));
}

// Minimised or unmapped: nothing of the window can be seen. X11 reports the map state, which
// covers both a window manager's minimising and a client hiding the window.
bool onScreen(const Loop& l) {
  return glfwGetWindowAttrib(l.glfw, GLFW_VISIBLE) == GLFW_TRUE &&
         glfwGetWindowAttrib(l.glfw, GLFW_ICONIFIED) == GLFW_FALSE;
}

// Window pixels to framebuffer pixels (the same on X11), grown outwards to whole ones.
PixelRect toFramebuffer(PixelRect r, Size k) {
  const int x0 = static_cast<int>(std::floor(static_cast<float>(r.x) * k.width));
  const int y0 = static_cast<int>(std::floor(static_cast<float>(r.y) * k.height));
  const int x1 = static_cast<int>(std::ceil(static_cast<float>(r.x + r.width) * k.width));
  const int y1 = static_cast<int>(std::ceil(static_cast<float>(r.y + r.height) * k.height));
  return {x0, y0, x1 - x0, y1 - y0};
}

// Draws what the painter reported changed, or everything; returns the framebuffer pixels to
// show (empty: nothing changed on screen).
PixelRect draw(Loop& l, ImDrawData* dd, const GlPainter& painter, PixelSize window, PixelSize fb) {
  const Color bg = themeColor("background");
  const PixelRect whole{0, 0, window.width, window.height};
  const std::vector<PixelRect> areas =
      l.wholeFrame || !l.presenter->keepsFrame()
          ? std::vector<PixelRect>{whole}
          : redrawAreas(painter.changed(), window.width, window.height);
  if (areas.size() == 1 && areas[0] == whole) {
    drawWhole(dd, bg);
    return {0, 0, fb.width, fb.height};
  }
  const Size k{dd->FramebufferScale.x, dd->FramebufferScale.y};
  for (const PixelRect& a : areas) drawInside(dd, toFramebuffer(a, k), fb.height, bg);
  if (l.check && !areas.empty()) l.check->check(dd, fb, bg);
  return toFramebuffer(enclosing(areas), k);
}

}  // namespace

void waitForWork(const Loop& l) {
  if (l.animating && onScreen(l))
    glfwWaitEventsTimeout(std::max(0.0, l.nextAnimationFrame - glfwGetTime()));
  else
    glfwWaitEvents();
}

// A redraw request only says that some object changed; the tree says whether the change is in
// view.
bool frameDue(const Loop& l) {
  const bool requested = takeRedrawRequest();
  if (!onScreen(l)) return false;
  // While something moves, every change waits for the next animation frame, which draws it:
  // the rate never goes above kAnimationFps.
  if (l.animating) return glfwGetTime() >= l.nextAnimationFrame;
  if (l.wholeFrame) return true;
  const auto& root = l.window->content();
  return requested && root && root->changedInView();
}

void frame(Loop& l) {
  const double started = glfwGetTime();
  fitLimits(l);
  if (l.wholeFrame) l.presenter->beginWholeFrame();
  // The size once, after that swap: the frame is laid out, drawn and shown for this one.
  PixelSize window, fb;
  glfwGetWindowSize(l.glfw, &window.width, &window.height);
  glfwGetFramebufferSize(l.glfw, &fb.width, &fb.height);
  const float ww = static_cast<float>(window.width), wh = static_cast<float>(window.height);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(ww, wh);
  io.DisplayFramebufferScale = ImVec2(ww > 0 ? static_cast<float>(fb.width) / ww : 1,
                                      wh > 0 ? static_cast<float>(fb.height) / wh : 1);
  ImGui::NewFrame();
  l.window->layoutFor({ww / l.scale, wh / l.scale});
  GlPainter painter(ImGui::GetBackgroundDrawList(), l.scale, l.textures);
  if (auto& root = l.window->content()) root->paint(painter);
  ImGui::Render();
  glViewport(0, 0, fb.width, fb.height);
  const PixelRect shown = draw(l, ImGui::GetDrawData(), painter, window, fb);
  // A frame the window could not take in part was shown whole: the next one starts afresh.
  l.wholeFrame = !shown.empty() && !l.presenter->show(shown, fb) && l.presenter->keepsFrame();
  l.animating = painter.animating();
  // On a fixed grid from this frame, so the animation keeps a steady pace.
  l.nextAnimationFrame = started + 1.0 / kAnimationFps;
}

}  // namespace tk::detail
