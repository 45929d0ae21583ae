/*
 * Decides how a finished frame reaches the screen.
 */
#include "toolkit/present.h"

namespace tk::detail {

Presentation presentation(PixelRect area, PixelSize drawnFor, PixelSize drawable) {
  if (drawable != drawnFor) return {Presentation::Kind::Whole, {}};
  const PixelRect part = intersect(area, {0, 0, drawable.width, drawable.height});
  if (part.empty()) return {};
  // Rows flip to GLX's bottom-up count: area y 10, height 20 in a 100-high drawable gives y 70.
  return {Presentation::Kind::Part,
          {part.x, drawable.height - part.y - part.height, part.width, part.height}};
}

}  // namespace tk::detail
