// The partial-frame self-check (TK_CHECK_PARTIAL_FRAMES set), for tests: the back buffer after a
// frame drawn in part against the same frame drawn whole, which then stays.
#pragma once

#include <imgui.h>

#include "toolkit/geometry.h"

namespace tk::detail {

class PartialFrameCheck {
 public:
  // Whether the environment asks for it.
  static bool wanted();
  // Compares, and reports a difference on stderr. The back buffer then holds the whole frame.
  void check(ImDrawData* dd, PixelSize framebuffer, Color background);
  // "partial frames: N checked, M differed" on stderr; false when any differed.
  bool report() const;

 private:
  long checked_ = 0, differed_ = 0;
};

}  // namespace tk::detail
