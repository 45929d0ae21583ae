// The window over GLFW + OpenGL 2.1, drawing through Dear ImGui's draw lists and its OpenGL2
// backend. ImGui is used for drawing only: input goes from GLFW callbacks to our own tree.
//
// A frame is drawn only when it would differ from the last one: an object in view changed (the
// tree tracks that, see object.h), the window was exposed, resized or restored (damage()), or an
// animation in view is due, at kAnimationFps. Nothing is drawn while the window is minimised or
// unmapped; its first frame after that redraws everything.
// Sections: textures, painter, input, loop.
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/app.h"
#include "toolkit/damage.h"
#include "toolkit/main_queue.h"
#include "toolkit/notice.h"
#include "toolkit/object.h"
#include "toolkit/placement.h"
#include "toolkit/present.h"
#include "toolkit/text.h"

// Windows' opengl32 headers stop at OpenGL 1.1; this is a plain parameter value of 1.2.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace tk {
namespace {

ImU32 toU32(Color c) {
  return IM_COL32(c.r, c.g, c.b, c.a);
}

// ---- textures -------------------------------------------------------------------------------

// The next smaller mipmap level as a linear-filtered blit makes it: each pixel samples the level
// above bilinearly at its centre (a 2 x 2 average where the size halves exactly).
std::vector<unsigned char> nextLevel(const unsigned char* src, int sw, int sh, int dw, int dh) {
  std::vector<unsigned char> out(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  auto axis = [](int d, int sSize, int dSize, int* i0, int* i1, float* f) {
    const float u =
        (static_cast<float>(d) + 0.5f) * static_cast<float>(sSize) / static_cast<float>(dSize) -
        0.5f;
    const float fl = std::floor(u);
    *f = u - fl;
    *i0 = std::clamp(static_cast<int>(fl), 0, sSize - 1);
    *i1 = std::clamp(static_cast<int>(fl) + 1, 0, sSize - 1);
  };
  for (int y = 0; y < dh; ++y) {
    int y0, y1;
    float fy;
    axis(y, sh, dh, &y0, &y1, &fy);
    for (int x = 0; x < dw; ++x) {
      int x0, x1;
      float fx;
      axis(x, sw, dw, &x0, &x1, &fx);
      for (int c = 0; c < 4; ++c) {
        auto at = [&](int px, int py) { return static_cast<float>(src[(py * sw + px) * 4 + c]); };
        const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        out[static_cast<size_t>((y * dw + x) * 4 + c)] =
            static_cast<unsigned char>(std::lround(top + (bottom - top) * fy));
      }
    }
  }
  return out;
}

GLuint uploadRGBA(const unsigned char* pixels, int w, int h, bool mipmaps) {
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // Pictures are drawn much smaller than their pixels (the wordmark, the emoji strip). The
  // levels are made here: GL_GENERATE_MIPMAP has Mesa's software renderer compile a shader
  // first, which cost the first frame about a tenth of a second.
  std::vector<unsigned char> above;
  for (int i = 1; mipmaps && (w > 1 || h > 1); ++i) {
    const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
    auto level = nextLevel(pixels, w, h, nw, nh);
    glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
    above = std::move(level);
    pixels = above.data();
    w = nw;
    h = nh;
  }
  return tex;
}

// The font atlas as one alpha texture: a quarter of the memory of ImGui's RGBA copy.
GLuint uploadFonts() {
  ImFontAtlas& atlas = text::atlas();
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  atlas.GetTexDataAsAlpha8(&pixels, &w, &h);
  GLuint tex = 0;
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, w, h, 0, GL_ALPHA, GL_UNSIGNED_BYTE, pixels);
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)));
  atlas.ClearTexData();
  return tex;
}

ImTextureID texId(GLuint t) {
  return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t));
}

// ---- painter --------------------------------------------------------------------------------

class ImPainter final : public Painter {
 public:
  ImPainter(ImDrawList* dl, float scale, GLuint emojiTex, std::map<const char*, GLuint>* images)
      : dl_(dl), scale_(scale), emojiTex_(emojiTex), images_(images) {}

  void fillRect(Rect r, Color c, float radius) override {
    if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
    dl_->AddRectFilled(lo(r), hi(r), toU32(c), radius * scale_);
  }

  void strokeRect(Rect r, Color c, float radius, float thickness) override {
    if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
    // ImGui strokes centred on the path: move it half a stroke inside.
    const float h = thickness * scale_ / 2;
    const ImVec2 a = lo(r), b = hi(r);
    dl_->AddRect({a.x + h, a.y + h}, {b.x - h, b.y - h}, toU32(c), radius * scale_, 0, 2 * h);
  }

  void gradient(Rect r, Color start, Color end, float angle) override {
    // Direction from start to end: 0 degrees downwards, 270 to the right.
    const float a = angle * 3.14159265f / 180.0f;
    const float dx = -std::sin(a), dy = std::cos(a);
    auto at = [&](float cx, float cy) {
      // Position of a corner along the direction, 0 at the start edge, 1 at the end edge.
      const float span = std::abs(dx) + std::abs(dy);
      const float t = ((cx - 0.5f) * dx + (cy - 0.5f) * dy) / span + 0.5f;
      auto mix = [t](std::uint8_t s, std::uint8_t e) {
        return static_cast<std::uint8_t>(std::lround(s + (e - s) * std::clamp(t, 0.0f, 1.0f)));
      };
      return toU32(
          {mix(start.r, end.r), mix(start.g, end.g), mix(start.b, end.b), mix(start.a, end.a)});
    };
    dl_->AddRectFilledMultiColor(lo(r), hi(r), at(0, 0), at(1, 0), at(1, 1), at(0, 1));
  }

  void text(Position p, std::string_view s, float size, FontFace face, Color c) override {
    const auto fc = text::choose(size, face);
    const ImVec2 at(std::round(p.x * scale_), std::round(p.y * scale_));
    dl_->AddText(fc.font, fc.pixelSize, at, toU32(c), s.data(), s.data() + s.size());
  }

  void emoji(Rect box, char32_t cp) override {
    float u0, v0, u1, v1;
    if (emojiTex_ && text::emojiCell(cp, &u0, &v0, &u1, &v1))
      dl_->AddImage(texId(emojiTex_), lo(box), hi(box), {u0, v0}, {u1, v1});
  }

  void image(Rect r, const std::shared_ptr<const Resource>& res) override {
    const char* key = res->content.data();
    auto it = images_->find(key);
    if (it == images_->end()) {
      int w = 0, h = 0, n = 0;
      unsigned char* px =
          stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(key),
                                static_cast<int>(res->content.size()), &w, &h, &n, 4);
      GLuint tex = px ? uploadRGBA(px, w, h, true) : 0;
      stbi_image_free(px);
      it = images_->emplace(key, tex).first;
    }
    if (it->second) dl_->AddImage(texId(it->second), lo(r), hi(r));
  }

  void pushClip(Rect r) override { dl_->PushClipRect(lo(r), hi(r), true); }
  void popClip() override { dl_->PopClipRect(); }
  double now() const override { return glfwGetTime(); }
  void animate(Rect moving) override {
    animating_ = true;
    changedArea(intersect(moving, clip()));
  }
  bool animating() const { return animating_; }

  std::size_t mark() const override { return static_cast<std::size_t>(dl_->VtxBuffer.Size); }
  // Every shape ends up as vertices: their bounds are what was drawn, anti-aliased edges and
  // glyphs included.
  Rect extentSince(std::size_t m) const override {
    const int n = dl_->VtxBuffer.Size;
    if (static_cast<int>(m) >= n) return {};
    ImVec2 a = dl_->VtxBuffer[static_cast<int>(m)].pos, b = a;
    for (int i = static_cast<int>(m) + 1; i < n; ++i) {
      const ImVec2 v = dl_->VtxBuffer[i].pos;
      a = {std::min(a.x, v.x), std::min(a.y, v.y)};
      b = {std::max(b.x, v.x), std::max(b.y, v.y)};
    }
    return intersect({a.x / scale_, a.y / scale_, (b.x - a.x) / scale_, (b.y - a.y) / scale_},
                     clip());
  }
  void changedArea(Rect r) override {
    if (!r.empty()) changed_.push_back({r.x * scale_, r.y * scale_, r.width * scale_,
                                        r.height * scale_});
  }
  // In window pixels.
  const std::vector<Rect>& changed() const { return changed_; }

 private:
  Rect clip() const {
    const ImVec2 a = dl_->GetClipRectMin(), b = dl_->GetClipRectMax();
    return {a.x / scale_, a.y / scale_, (b.x - a.x) / scale_, (b.y - a.y) / scale_};
  }
  ImVec2 lo(Rect r) const { return {r.x * scale_, r.y * scale_}; }
  ImVec2 hi(Rect r) const { return {(r.x + r.width) * scale_, (r.y + r.height) * scale_}; }
  ImDrawList* dl_;
  float scale_;
  GLuint emojiTex_;
  std::map<const char*, GLuint>* images_;
  bool animating_ = false;
  std::vector<Rect> changed_;
};

// ---- input ----------------------------------------------------------------------------------

// An indeterminate bar needs no more to look smooth, and costs half of a 60 Hz display's rate.
constexpr double kAnimationFps = 30;

struct Loop {
  Window* window = nullptr;
  GLFWwindow* glfw = nullptr;
  float scale = 1;
  float newScale = 1;      // from the content-scale callback; applied before the next frame
  Size limits;             // the size limits last given to the window system, in pixels
  ScreenRect room;         // where the inside fits with its frame (empty: no monitor known)
  bool damaged = true;     // the whole window must be drawn again, whatever the tree says
  bool animating = false;  // the last frame drew something that moves
  double nextAnimationFrame = 0;
  detail::Presenter* presenter = nullptr;
  bool checkPartial = false;  // TK_CHECK_PARTIAL_FRAMES
  long partialChecked = 0, partialDiffered = 0;
};

Loop* current = nullptr;  // the one open window's loop (event-loop thread only)

// The window needs a full frame for a reason the tree does not see (exposed, resized,
// restored, a change of scale). Input that changes objects needs no call: the objects ask.
void damage() {
  if (current) current->damaged = true;
}

void onCursor(GLFWwindow*, double x, double y) {
  Loop& l = *current;
  l.window->input().pointerMoved(
      {static_cast<float>(x) / l.scale, static_cast<float>(y) / l.scale});
}

// GLFW reports no motion when the pointer comes back to the pixel where it left the window;
// where it enters is taken as a motion, so hover and clicks resume at once.
void onCursorEnter(GLFWwindow* w, int entered) {
  if (!entered) {
    current->window->input().pointerLeft();
    return;
  }
  double x = 0, y = 0;
  glfwGetCursorPos(w, &x, &y);
  onCursor(w, x, y);
}

void onButton(GLFWwindow*, int button, int action, int) {
  if (button != GLFW_MOUSE_BUTTON_LEFT) return;
  Loop& l = *current;
  if (action == GLFW_PRESS)
    l.window->input().buttonPressed();
  else
    l.window->input().buttonReleased();
}

void onScroll(GLFWwindow*, double, double dy) {
  Loop& l = *current;
  l.window->input().wheel(static_cast<float>(dy));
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

void onKey(GLFWwindow*, int key, int, int action, int mods) {
  if (action == GLFW_RELEASE) return;
  const Key k = keyOf(key);
  if (k == Key::Unknown) return;
  // A held Space or Enter presses a button once, not at the key-repeat rate.
  if (action == GLFW_REPEAT && (k == Key::Space || k == Key::Enter)) return;
  current->window->input().keyPressed(k, {.shift = (mods & GLFW_MOD_SHIFT) != 0,
                                          .ctrl = (mods & GLFW_MOD_CONTROL) != 0,
                                          .alt = (mods & GLFW_MOD_ALT) != 0});
}

void onContentScale(GLFWwindow*, float sx, float) {
  current->newScale = std::max(1.0f, sx);
}

void onDamage(GLFWwindow*) {
  damage();
}
void onResize(GLFWwindow*, int, int) {
  damage();
}
void onIconify(GLFWwindow*, int iconified) {
  if (iconified == GLFW_FALSE) damage();
}

// Tells the window system the smallest size the content fits, whenever that changes. A window
// already smaller (the content grew) is widened once; the layout never goes below it anyway.
// Neither goes beyond the screen's room: there the content is cut off instead.
void fitLimits(Loop& l) {
  const PixelSize least = minimumInside(l.window->minSize(), l.scale, l.room);
  const Size px{static_cast<float>(least.width), static_cast<float>(least.height)};
  if (px == l.limits) return;
  l.limits = px;
  const int w = least.width, h = least.height;
  glfwSetWindowSizeLimits(l.glfw, w, h, GLFW_DONT_CARE, GLFW_DONT_CARE);
  int ww = 0, wh = 0;
  glfwGetWindowSize(l.glfw, &ww, &wh);
  if (ww < w || wh < h) glfwSetWindowSize(l.glfw, std::max(ww, w), std::max(wh, h));
}

void wake() {
  glfwPostEmptyEvent();
}

// ---- loop -----------------------------------------------------------------------------------

void setIcon(GLFWwindow* w, const ResourcePtr& icon) {
  if (!icon) return;
  int iw = 0, ih = 0, n = 0;
  unsigned char* px =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(icon->content.data()),
                            static_cast<int>(icon->content.size()), &iw, &ih, &n, 4);
  if (!px) return;
  // Box-filtered 32 and 16 pixel copies: what window managers and task bars show.
  std::vector<std::vector<unsigned char>> copies;
  std::vector<GLFWimage> images;
  for (int side : {32, 16}) {
    std::vector<unsigned char> out(static_cast<size_t>(side * side * 4));
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        unsigned long acc[4] = {0, 0, 0, 0}, count = 0;
        for (int sy = y * ih / side; sy < (y + 1) * ih / side; ++sy)
          for (int sx = x * iw / side; sx < (x + 1) * iw / side; ++sx, ++count)
            for (int c = 0; c < 4; ++c) acc[c] += px[(sy * iw + sx) * 4 + c];
        for (int c = 0; c < 4; ++c)
          out[static_cast<size_t>((y * side + x) * 4 + c)] =
              static_cast<unsigned char>(count ? acc[c] / count : 0);
      }
    copies.push_back(std::move(out));
  }
  for (size_t i = 0; i < copies.size(); ++i)
    images.push_back({i == 0 ? 32 : 16, i == 0 ? 32 : 16, copies[i].data()});
  glfwSetWindowIcon(w, static_cast<int>(images.size()), images.data());
  stbi_image_free(px);
}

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
void place(Loop& l, Size requested, bool centre) {
  ScreenRect area;
  if (!workArea(&area)) return;
  FrameExtents f;
  glfwGetWindowFrameSize(l.glfw, &f.left, &f.top, &f.right, &f.bottom);
  l.room = insideRoom(area, f);
  const ScreenRect at = openingPlacement(requested, l.window->minSize(), l.scale, area, f);
  glfwSetWindowSize(l.glfw, at.width, at.height);
  if (centre) glfwSetWindowPos(l.glfw, at.x, at.y);
}

void clearTo(Color bg) {
  glClearColor(bg.r / 255.0f, bg.g / 255.0f, bg.b / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

// Draws the frame's draw data inside `a` only (window pixels): the clear and every command are
// cut to it, the rest of the back buffer stays as it is.
void drawInside(ImDrawData* dd, ScreenRect a, int fh, Color bg) {
  const ImVec2 k = dd->FramebufferScale;
  glEnable(GL_SCISSOR_TEST);
  glScissor(static_cast<GLint>(static_cast<float>(a.x) * k.x),
            fh - static_cast<GLint>(static_cast<float>(a.y + a.height) * k.y),
            static_cast<GLsizei>(static_cast<float>(a.width) * k.x),
            static_cast<GLsizei>(static_cast<float>(a.height) * k.y));
  clearTo(bg);
  glDisable(GL_SCISSOR_TEST);
  const ImVec4 cut(static_cast<float>(a.x), static_cast<float>(a.y),
                   static_cast<float>(a.x + a.width), static_cast<float>(a.y + a.height));
  std::vector<ImVec4> kept;
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (ImDrawCmd& c : dd->CmdLists[i]->CmdBuffer) {
      kept.push_back(c.ClipRect);
      c.ClipRect = {std::max(c.ClipRect.x, cut.x), std::max(c.ClipRect.y, cut.y),
                    std::min(c.ClipRect.z, cut.z), std::min(c.ClipRect.w, cut.w)};
    }
  ImGui_ImplOpenGL2_RenderDrawData(dd);
  size_t n = 0;
  for (int i = 0; i < dd->CmdListsCount; ++i)
    for (ImDrawCmd& c : dd->CmdLists[i]->CmdBuffer) c.ClipRect = kept[n++];
}

void drawWhole(ImDrawData* dd, Color bg) {
  clearTo(bg);
  ImGui_ImplOpenGL2_RenderDrawData(dd);
}

// For tests of the partial frames (TK_CHECK_PARTIAL_FRAMES set): the back buffer after a partial
// frame against the same frame drawn whole, which then stays. Reports every difference on stderr.
void checkPartialFrame(Loop& l, ImDrawData* dd, int fw, int fh, Color bg) {
  const size_t bytes = static_cast<size_t>(fw) * static_cast<size_t>(fh) * 4;
  std::vector<unsigned char> partial(bytes), whole(bytes);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, partial.data());
  drawWhole(dd, bg);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
  ++l.partialChecked;
  long differ = 0;
  size_t first = 0;
  for (size_t i = 0; i < bytes; i += 4)
    if (std::memcmp(&partial[i], &whole[i], 3) != 0 && differ++ == 0) first = i / 4;
  if (differ == 0) return;
  ++l.partialDiffered;
  std::fprintf(stderr, "partial frame %ld: %ld pixels differ from the whole frame, first at %zu,%zu\n",
               l.partialChecked, differ, first % static_cast<size_t>(fw),
               static_cast<size_t>(fh) - 1 - first / static_cast<size_t>(fw));
}

// One frame: lay out for the current size, draw, show; notes whether something animates. Where
// the window keeps its last frame, only what changed is drawn again.
void frame(Loop& l, GLuint emojiTex, std::map<const char*, GLuint>& images) {
  const double started = glfwGetTime();
  fitLimits(l);
  if (l.damaged) l.presenter->beginWholeFrame();
  int ww = 0, wh = 0, fw = 0, fh = 0;
  glfwGetWindowSize(l.glfw, &ww, &wh);
  glfwGetFramebufferSize(l.glfw, &fw, &fh);
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(static_cast<float>(ww), static_cast<float>(wh));
  io.DisplayFramebufferScale = ImVec2(ww > 0 ? static_cast<float>(fw) / static_cast<float>(ww) : 1,
                                      wh > 0 ? static_cast<float>(fh) / static_cast<float>(wh) : 1);
  ImGui::NewFrame();
  l.window->layoutFor({static_cast<float>(ww) / l.scale, static_cast<float>(wh) / l.scale});
  ImPainter painter(ImGui::GetBackgroundDrawList(), l.scale, emojiTex, &images);
  if (auto& root = l.window->content()) root->paint(painter);
  ImGui::Render();
  ImDrawData* dd = ImGui::GetDrawData();
  glViewport(0, 0, fw, fh);
  const Color bg = themeColor("background");
  const ScreenRect window{0, 0, ww, wh};
  const std::vector<ScreenRect> areas = l.damaged || !l.presenter->keepsFrame()
                                            ? std::vector<ScreenRect>{window}
                                            : redrawAreas(painter.changed(), ww, wh);
  if (areas.size() == 1 && areas[0] == window) {
    drawWhole(dd, bg);
    l.presenter->show({0, 0, fw, fh}, fh);
  } else if (!areas.empty()) {
    for (const ScreenRect& a : areas) drawInside(dd, a, fh, bg);
    if (l.checkPartial) checkPartialFrame(l, dd, fw, fh, bg);
    const ScreenRect shown = enclosing(areas);
    const ImVec2 k = io.DisplayFramebufferScale;
    l.presenter->show({static_cast<int>(static_cast<float>(shown.x) * k.x),
                       static_cast<int>(static_cast<float>(shown.y) * k.y),
                       static_cast<int>(std::ceil(static_cast<float>(shown.width) * k.x)),
                       static_cast<int>(std::ceil(static_cast<float>(shown.height) * k.y))},
                      fh);
  }
  l.damaged = false;
  l.animating = painter.animating();
  // On a fixed grid from this frame, so the animation keeps a steady pace.
  l.nextAnimationFrame = started + 1.0 / kAnimationFps;
}

// Minimised or unmapped: nothing of the window can be seen. X11 reports the map state, which
// covers both a window manager's minimising and a client hiding the window.
bool onScreen(const Loop& l) {
  return glfwGetWindowAttrib(l.glfw, GLFW_VISIBLE) == GLFW_TRUE &&
         glfwGetWindowAttrib(l.glfw, GLFW_ICONIFIED) == GLFW_FALSE;
}

// Sleeps until an event, a queued function or a redraw request arrives, or until the next
// animation frame is due while one runs in view.
void waitForWork(const Loop& l) {
  if (l.animating && onScreen(l))
    glfwWaitEventsTimeout(std::max(0.0, l.nextAnimationFrame - glfwGetTime()));
  else
    glfwWaitEvents();
}

// Whether this turn of the loop draws. A redraw request only says that some object changed;
// the tree says whether the change is in view.
bool frameDue(const Loop& l) {
  const bool requested = detail::takeRedrawRequest();
  if (!onScreen(l)) return false;
  // While something moves, every change waits for the next animation frame, which draws it:
  // the rate never goes above kAnimationFps.
  if (l.animating) return glfwGetTime() >= l.nextAnimationFrame;
  if (l.damaged) return true;
  const auto& root = l.window->content();
  return requested && root && root->changedInView();
}

bool cannotOpen(const std::string& title) {
  const char* why = nullptr;
  glfwGetError(&why);
  detail::tellCannotOpen(title, why ? why : "unknown reason");
  detail::closeMainQueue();
  return false;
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
  Loop loop;
  loop.window = this;
  loop.glfw = w;
  loop.presenter = &presenter;
  loop.checkPartial = std::getenv("TK_CHECK_PARTIAL_FRAMES") != nullptr;
  float sx = 1, sy = 1;
  glfwGetWindowContentScale(w, &sx, &sy);
  loop.scale = loop.newScale = std::max(1.0f, sx);
  text::setScale(loop.scale);
  current = &loop;
  place(loop, size_, center_);
  glfwSetCursorPosCallback(w, onCursor);
  glfwSetMouseButtonCallback(w, onButton);
  glfwSetScrollCallback(w, onScroll);
  glfwSetCursorEnterCallback(w, onCursorEnter);
  glfwSetKeyCallback(w, onKey);
  glfwSetWindowContentScaleCallback(w, onContentScale);
  glfwSetWindowRefreshCallback(w, onDamage);
  glfwSetFramebufferSizeCallback(w, onResize);
  glfwSetWindowIconifyCallback(w, onIconify);

  ImGui::CreateContext(&text::atlas());
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the program writes nothing to disk
  io.LogFilename = nullptr;
  ImGui_ImplOpenGL2_Init();
  GLuint fontTex = uploadFonts();
  const auto& emoji = text::emojiAtlas();
  const GLuint emojiTex =
      emoji.pixels ? uploadRGBA(emoji.pixels, emoji.width, emoji.height, true) : 0;
  std::map<const char*, GLuint> images;

  detail::setWakeHook(wake);
  // The first frame is drawn before the window is mapped, so it never shows up empty.
  detail::drainMainQueue();
  detail::takeRedrawRequest();
  frame(loop, emojiTex, images);
  glfwShowWindow(w);
  // Work the first frame on screen does not need waits for it: the icon (a large picture to
  // decode and scale) is for the task bar.
  bool iconSet = !app_;
  while (!glfwWindowShouldClose(w)) {
    waitForWork(loop);
    if (glfwWindowShouldClose(w)) break;
    detail::drainMainQueue();
    if (loop.newScale != loop.scale) {
      // Another monitor: fonts baked for its scale; the layout follows by itself.
      loop.scale = loop.newScale;
      if (text::setScale(loop.scale)) {
        glDeleteTextures(1, &fontTex);
        fontTex = uploadFonts();
      }
      damage();
    }
    if (!frameDue(loop)) continue;
    frame(loop, emojiTex, images);
    if (!iconSet) {
      setIcon(w, app_->icon());
      iconSet = true;
    }
  }

  if (loop.checkPartial)
    std::fprintf(stderr, "partial frames: %ld checked, %ld differed\n", loop.partialChecked,
                 loop.partialDiffered);
  // Closed: drop what is queued, stop waking a display that is going away, then tear down.
  detail::closeMainQueue();
  detail::setWakeHook(nullptr);
  ImGui_ImplOpenGL2_Shutdown();
  ImGui::DestroyContext();
  for (auto& [key, tex] : images) glDeleteTextures(1, &tex);
  glDeleteTextures(1, &emojiTex);
  glDeleteTextures(1, &fontTex);
  current = nullptr;
  glfwDestroyWindow(w);
  glfwTerminate();
  return true;
}

}  // namespace tk
