#include "toolkit/damage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tk {
namespace {

// Adds r, joining it with every area it meets (a joined area may meet more).
void add(std::vector<PixelRect>& areas, PixelRect r) {
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < areas.size(); ++i)
      if (overlaps(areas[i], r)) {
        r = unite(areas[i], r);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
  }
  areas.push_back(r);
}

// Joins the two areas whose union adds the least.
void joinCheapest(std::vector<PixelRect>& areas) {
  size_t bi = 0, bj = 1;
  long long least = std::numeric_limits<long long>::max();
  for (size_t i = 0; i < areas.size(); ++i)
    for (size_t j = i + 1; j < areas.size(); ++j) {
      const long long grows = unite(areas[i], areas[j]).area() - areas[i].area() - areas[j].area();
      if (grows < least) {
        least = grows;
        bi = i;
        bj = j;
      }
    }
  const PixelRect joined = unite(areas[bi], areas[bj]);
  areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
  areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bi));
  add(areas, joined);
}

}  // namespace

std::vector<PixelRect> redrawAreas(std::span<const Rect> changed, int width, int height, int margin,
                                   std::size_t maxAreas) {
  std::vector<PixelRect> areas;
  if (width <= 0 || height <= 0) return areas;
  maxAreas = std::max<std::size_t>(1, maxAreas);
  for (const Rect& c : changed) {
    if (c.empty() || !std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.width) ||
        !std::isfinite(c.height))
      continue;
    // In double: a stray huge extent must not overflow the integer conversion.
    auto px = [](double v, int lo, int hi) {
      return static_cast<int>(std::clamp(v, static_cast<double>(lo), static_cast<double>(hi)));
    };
    const int x0 = px(std::floor(static_cast<double>(c.x)) - margin, 0, width);
    const int y0 = px(std::floor(static_cast<double>(c.y)) - margin, 0, height);
    const int x1 = px(std::ceil(static_cast<double>(c.x) + c.width) + margin, 0, width);
    const int y1 = px(std::ceil(static_cast<double>(c.y) + c.height) + margin, 0, height);
    if (x1 <= x0 || y1 <= y0) continue;
    add(areas, {x0, y0, x1 - x0, y1 - y0});
    while (areas.size() > maxAreas) joinCheapest(areas);
  }
  long long covered = 0;
  for (const PixelRect& a : areas) covered += a.area();
  if (2 * covered > static_cast<long long>(width) * height) return {{0, 0, width, height}};
  return areas;
}

PixelRect enclosing(std::span<const PixelRect> areas) {
  PixelRect all;
  for (const PixelRect& a : areas) all = unite(all, a);
  return all;
}

PixelRect scissorPixels(ClipCorners c, Size k, int fh) {
  // The backend's own arithmetic (imgui_impl_opengl2.cpp), in float, then its casts.
  const float x0 = c.x0 * k.width, y0 = c.y0 * k.height;
  const float x1 = c.x1 * k.width, y1 = c.y1 * k.height;
  if (x1 <= x0 || y1 <= y0) return {};
  const int left = static_cast<int>(x0);
  const int bottom = static_cast<int>(static_cast<float>(fh) - y1);
  const int width = static_cast<int>(x1 - x0), height = static_cast<int>(y1 - y0);
  if (width <= 0 || height <= 0) return {};
  return {left, fh - bottom - height, width, height};
}

ClipCorners clipForPixels(PixelRect p, Size k) {
  if (p.empty()) return {};
  const float left = static_cast<float>(p.x), right = static_cast<float>(p.x + p.width);
  const float top = static_cast<float>(p.y), bottom = static_cast<float>(p.y + p.height);
  // left and the flipped bottom are truncated from just above a whole pixel; width and height
  // then come out a quarter pixel above theirs.
  return {(left + 0.25f) / k.width, (top - 0.5f) / k.height, (right + 0.5f) / k.width,
          (bottom - 0.25f) / k.height};
}

ClipCorners clipInside(ClipCorners clip, PixelRect area, Size k, int fh) {
  return clipForPixels(intersect(scissorPixels(clip, k, fh), area), k);
}

}  // namespace tk
