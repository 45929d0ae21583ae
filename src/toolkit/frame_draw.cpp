/*
 * Draws a frame's ImGui data whole, or only inside one framebuffer area. Each command's clip is
 * narrowed for that draw and then put back, so the same data can be drawn again for another area
 * or whole.
 */
#include "toolkit/frame_draw.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl2.h>

#include <vector>

#include "toolkit/damage.h"

namespace tk::detail {
namespace {

void clearTo(Color bg) {
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

void drawWhole(ImDrawData* dd, Color bg) {
  clearTo(bg);
  ImGui_ImplOpenGL2_RenderDrawData(dd);
}

void drawInside(ImDrawData* dd, PixelRect a, int fh, Color bg) {
  if (a.empty()) return;
  glEnable(GL_SCISSOR_TEST);
  // glScissor counts y from the bottom: with fh 100, y 10 and height 20, the bottom edge is at 70.
  glScissor(a.x, fh - a.y - a.height, a.width, a.height);
  clearTo(bg);
  glDisable(GL_SCISSOR_TEST);
  const Size k{dd->FramebufferScale.x, dd->FramebufferScale.y};
  std::vector<ImVec4> kept;
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (ImDrawCmd& c : dd->CmdLists[i]->CmdBuffer) {
      // The original clips are saved so that restoring them leaves the draw data unchanged.
      kept.push_back(c.ClipRect);
      const ClipCorners cut =
          clipInside({c.ClipRect.x, c.ClipRect.y, c.ClipRect.z, c.ClipRect.w}, a, k, fh);
      c.ClipRect = {cut.x0, cut.y0, cut.x1, cut.y1};
    }
  ImGui_ImplOpenGL2_RenderDrawData(dd);
  size_t n = 0;
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (ImDrawCmd& c : dd->CmdLists[i]->CmdBuffer) c.ClipRect = kept[n++];
}

}  // namespace tk::detail
