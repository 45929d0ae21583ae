// The painter of a window: our drawing calls as Dear ImGui draw-list shapes, in window pixels
// (device-independent units times the scale). It also notes what a frame changed, for a window
// that redraws only that.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "toolkit/gl_textures.h"
#include "toolkit/painter.h"

namespace tk::detail {

class GlPainter final : public Painter {
 public:
  GlPainter(ImDrawList* dl, float scale, Textures* textures)
      : dl_(dl), scale_(scale), textures_(textures) {}

  void fillRect(Rect r, Color c, float radius) override;
  void strokeRect(Rect r, Color c, float radius, float thickness) override;
  void gradient(Rect r, Color start, Color end, float angle) override;
  void text(Position p, std::string_view s, float size, FontFace face, Color c) override;
  void emoji(Rect box, char32_t cp) override;
  void image(Rect r, const std::shared_ptr<const Resource>& res) override;
  void pushClip(Rect r) override;
  void popClip() override;
  double now() const override;
  void animate(Rect moving) override;
  std::size_t mark() const override;
  Rect extentSince(std::size_t m) const override;
  void changedArea(Rect r) override;

  bool animating() const { return animating_; }
  // In window pixels.
  const std::vector<Rect>& changed() const { return changed_; }

 private:
  Rect clip() const;
  ImVec2 lo(Rect r) const { return {r.x * scale_, r.y * scale_}; }
  ImVec2 hi(Rect r) const { return {(r.x + r.width) * scale_, (r.y + r.height) * scale_}; }
  ImDrawList* dl_;
  float scale_;
  Textures* textures_;
  bool animating_ = false;
  std::vector<Rect> changed_;
};

}  // namespace tk::detail
