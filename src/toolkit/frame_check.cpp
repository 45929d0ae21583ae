/*
 * Checks a frame drawn only in changed areas against the same frame drawn whole. check reads the
 * back buffer, redraws it whole with drawWhole, reads it again and counts the pixels whose colour
 * differs, so the whole frame is what stays. report prints the running totals.
 */
#include "toolkit/frame_check.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/frame_draw.h"

namespace tk::detail {

bool PartialFrameCheck::wanted() {
  return std::getenv("TK_CHECK_PARTIAL_FRAMES") != nullptr;
}

void PartialFrameCheck::check(ImDrawData* dd, PixelSize fb, Color bg) {
  const int fw = fb.width, fh = fb.height;
  const size_t bytes = static_cast<size_t>(fw) * static_cast<size_t>(fh) * 4;
  std::vector<unsigned char> partial(bytes), whole(bytes);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, partial.data());
  drawWhole(dd, bg);
  glReadPixels(0, 0, fw, fh, GL_RGBA, GL_UNSIGNED_BYTE, whole.data());
  ++checked_;
  long differ = 0;
  size_t first = 0;
  for (size_t i = 0; i < bytes; i += 4)
    if (std::memcmp(&partial[i], &whole[i], 3) != 0 && differ++ == 0) first = i / 4;
  if (differ == 0) return;
  ++differed_;
  // glReadPixels fills rows from the bottom, so the row is flipped: with fh 100, a pixel in row 0
  // is reported at y 99.
  std::fprintf(stderr,
               "partial frame %ld: %ld pixels differ from the whole frame, first at %zu,%zu\n",
               checked_, differ, first % static_cast<size_t>(fw),
               static_cast<size_t>(fh) - 1 - first / static_cast<size_t>(fw));
}

bool PartialFrameCheck::report() const {
  std::fprintf(stderr, "partial frames: %ld checked, %ld differed\n", checked_, differed_);
  return differed_ == 0;
}

}  // namespace tk::detail
