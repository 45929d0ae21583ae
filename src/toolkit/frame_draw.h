// Drawing a frame's ImGui draw data into the back buffer: all of it, or only inside areas that
// changed, leaving the rest of a back buffer that still holds the last frame as it was.
#pragma once

#include <imgui.h>

#include "toolkit/geometry.h"

namespace tk::detail {

// Clears to `background` and draws everything.
void drawWhole(ImDrawData* dd, Color background);

// Clears `area` (framebuffer pixels from the top left) to `background` and draws inside it
// exactly the pixels drawWhole would draw there, at any scale: each command's scissor is cut
// to the area in whole pixels, as the OpenGL2 backend would round its own.
void drawInside(ImDrawData* dd, PixelRect area, int framebufferHeight, Color background);

}  // namespace tk::detail
