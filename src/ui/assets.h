// The two built-in pictures, compiled into the program.
#pragma once

#include "toolkit/canvas.h"

namespace pelloran::ui {

// "kestova.png": the wordmark, 1024 x 315 RGBA, light on transparent (the header).
tk::ResourcePtr IconResource();
// "kestova_mark_white.png": the square mark, 1080 x 1080 RGBA (the application icon).
tk::ResourcePtr IconMarkResource();

}  // namespace pelloran::ui
