// The window's icon: the app's picture box-filtered to the sizes window managers and task bars
// show.
#pragma once

#include <vector>

#include "toolkit/canvas.h"

struct GLFWwindow;

namespace tk::detail {

// An RGBA picture `width` x `height` scaled to `side` x `side`: each pixel the mean of the source
// pixels it covers.
std::vector<unsigned char> boxScaled(const unsigned char* rgba, int width, int height, int side);

// Decodes `icon` and gives the window its 32 and 16 pixel copies; nothing when it cannot be read.
void setIcon(GLFWwindow* window, const ResourcePtr& icon);

}  // namespace tk::detail
