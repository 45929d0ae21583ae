// What objects draw with. The window implements it over Dear ImGui; tests can record the calls.
// Coordinates are device-independent and absolute within the window.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "toolkit/geometry.h"
#include "toolkit/theme.h"

namespace tk {

struct Resource;

class Painter {
 public:
  virtual ~Painter() = default;
  virtual void fillRect(Rect r, Color c, float radius) = 0;
  // An outline `thickness` wide, inside r.
  virtual void strokeRect(Rect r, Color c, float radius, float thickness) = 0;
  // Angle in degrees, as LinearGradient: 0 runs from start at the top to end at the bottom,
  // 270 from start at the left to end at the right.
  virtual void gradient(Rect r, Color start, Color end, float angleDegrees) = 0;
  // One run of plain text (no emoji), top-left at `at`.
  virtual void text(Position at, std::string_view utf8, float size, FontFace face, Color c) = 0;
  // One colour emoji in a square box.
  virtual void emoji(Rect box, char32_t codepoint) = 0;
  virtual void image(Rect r, const std::shared_ptr<const Resource>& resource) = 0;
  virtual void pushClip(Rect r) = 0;
  virtual void popClip() = 0;
  // Seconds on a monotonic clock, for animations.
  virtual double now() const = 0;
  // Asks for another frame soon, on which `moving` looks different (animations).
  virtual void animate(Rect moving) = 0;

  // For a window that redraws only what differs from the last frame. A painter that keeps no
  // frame needs none of these.
  // A point in what has been drawn so far; extentSince() is the area drawn after it, within the
  // current clip (empty when nothing shows).
  virtual std::size_t mark() const { return 0; }
  virtual Rect extentSince(std::size_t) const { return {}; }
  // Something drawn in r differs from the last frame.
  virtual void changedArea(Rect r) { (void)r; }
};

}  // namespace tk
