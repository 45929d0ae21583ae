#include "toolkit/damage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tk {
namespace {

long long area(const ScreenRect& r) {
  return static_cast<long long>(r.width) * r.height;
}

bool meet(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

ScreenRect join(const ScreenRect& a, const ScreenRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Adds r, joining it with every area it meets (a joined area may meet more).
void add(std::vector<ScreenRect>& areas, ScreenRect r) {
  for (bool joined = true; joined;) {
    joined = false;
    for (size_t i = 0; i < areas.size(); ++i)
      if (meet(areas[i], r)) {
        r = join(areas[i], r);
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(i));
        joined = true;
        break;
      }
  }
  areas.push_back(r);
}

}  // namespace

std::vector<ScreenRect> redrawAreas(std::span<const Rect> changed, int width, int height,
                                    int margin, std::size_t maxAreas) {
  std::vector<ScreenRect> areas;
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
    while (areas.size() > maxAreas) {
      size_t bi = 0, bj = 1;
      long long least = std::numeric_limits<long long>::max();
      for (size_t i = 0; i < areas.size(); ++i)
        for (size_t j = i + 1; j < areas.size(); ++j) {
          const long long grows = area(join(areas[i], areas[j])) - area(areas[i]) - area(areas[j]);
          if (grows < least) {
            least = grows;
            bi = i;
            bj = j;
          }
        }
      const ScreenRect joined = join(areas[bi], areas[bj]);
      areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bj));
      areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(bi));
      add(areas, joined);
    }
  }
  long long covered = 0;
  for (const ScreenRect& a : areas) covered += area(a);
  if (2 * covered > static_cast<long long>(width) * height) return {{0, 0, width, height}};
  return areas;
}

ScreenRect enclosing(std::span<const ScreenRect> areas) {
  if (areas.empty()) return {};
  ScreenRect all = areas.front();
  for (const ScreenRect& a : areas.subspan(1)) all = join(all, a);
  return all;
}

}  // namespace tk
