// Plain value types of the toolkit. Every length is in device-independent units; the window
// multiplies by the monitor's content scale only when it draws. PixelRect and PixelSize are the
// exception: whole pixels of the window or its framebuffer, from the top left.
#pragma once

#include <cstdint>

namespace tk {

// Red, green, blue, alpha; not premultiplied; alpha 255 is opaque.
struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Size {
  float width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Position {
  float x = 0, y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool contains(Position p) const {
    return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
  }
  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

namespace detail {

// For Rect and PixelRect alike.
template <class R>
R uniteRects(const R& a, const R& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const auto x0 = a.x < b.x ? a.x : b.x, y0 = a.y < b.y ? a.y : b.y;
  const auto x1 = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
  const auto y1 = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
  return {x0, y0, x1 - x0, y1 - y0};
}

template <class R>
R intersectRects(const R& a, const R& b) {
  const auto x0 = a.x > b.x ? a.x : b.x, y0 = a.y > b.y ? a.y : b.y;
  const auto x1 = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
  const auto y1 = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

}  // namespace detail

// The smallest rectangle holding both; an empty one adds nothing.
inline Rect unite(Rect a, Rect b) {
  return detail::uniteRects(a, b);
}

// What the two have in common; empty (no width or no height) when they do not meet.
inline Rect intersect(Rect a, Rect b) {
  return detail::intersectRects(a, b);
}

// Whole pixels of the window or its framebuffer, rows counted from the top.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  long long area() const { return empty() ? 0 : static_cast<long long>(width) * height; }
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

struct PixelSize {
  int width = 0, height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

// Whether the two share a pixel.
inline bool overlaps(const PixelRect& a, const PixelRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

inline PixelRect unite(const PixelRect& a, const PixelRect& b) {
  return detail::uniteRects(a, b);
}

inline PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return detail::intersectRects(a, b);
}

enum class Alignment { Leading, Center, Trailing };

}  // namespace tk
