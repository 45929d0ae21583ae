/*
 * Turns the toolkit's drawing calls into Dear ImGui draw-list shapes, scaling device-independent
 * units to window pixels by scale_ through lo and hi. Pictures are decoded with stb_image on first
 * use and cached as textures in the window's Textures map. Besides drawing, it records what a
 * frame changed: animate flags the frame and adds the moving area cut to the current clip,
 * changedArea stores rectangles in window pixels, and mark with extentSince measure the vertices
 * added between two points.
 */
#include "toolkit/gl_painter.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "toolkit/canvas.h"
#include "toolkit/text.h"

namespace tk::detail {
namespace {

ImU32 toU32(Color c) {
  return IM_COL32(c.r, c.g, c.b, c.a);
}

}  // namespace

void GlPainter::fillRect(Rect r, Color c, float radius) {
  // Transparent or empty rectangles add no vertices, so they never widen an extentSince result.
  if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
  dl_->AddRectFilled(lo(r), hi(r), toU32(c), radius * scale_);
}

void GlPainter::strokeRect(Rect r, Color c, float radius, float thickness) {
  if (c.a == 0 || r.width <= 0 || r.height <= 0) return;
  // ImGui strokes centred on the path: move it half a stroke inside.
  const float h = thickness * scale_ / 2;
  const ImVec2 a = lo(r), b = hi(r);
  // At thickness 1 and scale 2, h is 1: the path is inset one pixel and stroked two wide, so the
  // outer edge lies on r's border.
  dl_->AddRect({a.x + h, a.y + h}, {b.x - h, b.y - h}, toU32(c), radius * scale_, 0, 2 * h);
}

void GlPainter::gradient(Rect r, Color start, Color end, float angle) {
  // Direction from start to end: 0 degrees downwards, 270 to the right.
  const float a = angle * 3.14159265f / 180.0f;
  const float dx = -std::sin(a), dy = std::cos(a);
  auto at = [&](float cx, float cy) {
    // Position of a corner along the direction, 0 at the start edge, 1 at the end edge.
    const float span = std::abs(dx) + std::abs(dy);
    // At angle 0, dx is 0 and dy is 1: corner (0,0) gets t 0 (start colour) and corner (0,1) gets
    // t 1 (end colour).
    const float t = ((cx - 0.5f) * dx + (cy - 0.5f) * dy) / span + 0.5f;
    auto mix = [t](std::uint8_t s, std::uint8_t e) {
      return static_cast<std::uint8_t>(std::lround(s + (e - s) * std::clamp(t, 0.0f, 1.0f)));
    };
    return toU32(
        {mix(start.r, end.r), mix(start.g, end.g), mix(start.b, end.b), mix(start.a, end.a)});
  };
  dl_->AddRectFilledMultiColor(lo(r), hi(r), at(0, 0), at(1, 0), at(1, 1), at(0, 1));
}

void GlPainter::text(Position p, std::string_view s, float size, FontFace face, Color c) {
  const auto fc = text::choose(size, face);
  const ImVec2 at(std::round(p.x * scale_), std::round(p.y * scale_));
  dl_->AddText(fc.font, fc.pixelSize, at, toU32(c), s.data(), s.data() + s.size());
}

void GlPainter::emoji(Rect box, char32_t cp) {
  float u0, v0, u1, v1;
  // Draws nothing when no emoji texture was uploaded or the code point has no cell.
  if (textures_->emoji() && text::emojiCell(cp, &u0, &v0, &u1, &v1))
    dl_->AddImage(texId(textures_->emoji()), lo(box), hi(box), {u0, v0}, {u1, v1});
}

void GlPainter::image(Rect r, const std::shared_ptr<const Resource>& res) {
  // Resources whose content shares one buffer address share one texture.
  const char* key = res->content.data();
  auto& images = textures_->images();
  auto it = images.find(key);
  if (it == images.end()) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(key),
                                              static_cast<int>(res->content.size()), &w, &h, &n, 4);
    // Undecodable bytes are stored as texture 0, so they are not decoded again and are skipped
    // below.
    GLuint tex = px ? uploadRGBA(px, w, h, true) : 0;
    stbi_image_free(px);
    it = images.emplace(key, tex).first;
  }
  if (it->second) dl_->AddImage(texId(it->second), lo(r), hi(r));
}

void GlPainter::pushClip(Rect r) {
  dl_->PushClipRect(lo(r), hi(r), true);
}

void GlPainter::popClip() {
  dl_->PopClipRect();
}

double GlPainter::now() const {
  return glfwGetTime();
}

void GlPainter::animate(Rect moving) {
  animating_ = true;
  changedArea(intersect(moving, clip()));
}

std::size_t GlPainter::mark() const {
  return static_cast<std::size_t>(dl_->VtxBuffer.Size);
}

// Every shape ends up as vertices: their bounds are what was drawn, anti-aliased edges and
// glyphs included.
Rect GlPainter::extentSince(std::size_t m) const {
  const int n = dl_->VtxBuffer.Size;
  // No vertices added since the mark: an empty rectangle.
  if (static_cast<int>(m) >= n) return {};
  ImVec2 a = dl_->VtxBuffer[static_cast<int>(m)].pos, b = a;
  for (int i = static_cast<int>(m) + 1; i < n; ++i) {
    const ImVec2 v = dl_->VtxBuffer[i].pos;
    a = {std::min(a.x, v.x), std::min(a.y, v.y)};
    b = {std::max(b.x, v.x), std::max(b.y, v.y)};
  }
  // Converted back to device-independent units and cut to the current clip.
  return intersect({a.x / scale_, a.y / scale_, (b.x - a.x) / scale_, (b.y - a.y) / scale_},
                   clip());
}

void GlPainter::changedArea(Rect r) {
  if (!r.empty())
    changed_.push_back({r.x * scale_, r.y * scale_, r.width * scale_, r.height * scale_});
}

Rect GlPainter::clip() const {
  const ImVec2 a = dl_->GetClipRectMin(), b = dl_->GetClipRectMax();
  return {a.x / scale_, a.y / scale_, (b.x - a.x) / scale_, (b.y - a.y) / scale_};
}

}  // namespace tk::detail
