// Plain value types of the toolkit. Every length is in device-independent units; the window
// multiplies by the monitor's content scale only when it draws.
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
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class Alignment { Leading, Center, Trailing };

}  // namespace tk
