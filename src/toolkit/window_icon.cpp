/*
 * Decodes the icon's image bytes to RGBA with stb_image and box-averages them into a 32 and a 16
 * pixel square. Both squares go to GLFW together. The decoded buffer is freed before GLFW is
 * called, because only the scaled copies are handed over.
 */
#include "toolkit/window_icon.h"

#include <GLFW/glfw3.h>
#include <stb_image.h>

namespace tk::detail {

std::vector<unsigned char> boxScaled(const unsigned char* px, int iw, int ih, int side) {
  std::vector<unsigned char> out(static_cast<size_t>(side * side * 4));
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      unsigned long acc[4] = {0, 0, 0, 0}, count = 0;
      // Output pixel x covers source columns from x*iw/side up to, but not including,
      // (x+1)*iw/side. For iw 1080 and side 32, pixel 0 takes columns 0..32 and pixel 1 takes
      // 33..66. In a source smaller than side, some spans are empty.
      for (int sy = y * ih / side; sy < (y + 1) * ih / side; ++sy)
        for (int sx = x * iw / side; sx < (x + 1) * iw / side; ++sx, ++count)
          for (int c = 0; c < 4; ++c) acc[c] += px[(sy * iw + sx) * 4 + c];
      // An empty span leaves count at zero, so that pixel is written as transparent black instead
      // of dividing by zero.
      for (int c = 0; c < 4; ++c)
        out[static_cast<size_t>((y * side + x) * 4 + c)] =
            static_cast<unsigned char>(count ? acc[c] / count : 0);
    }
  return out;
}

void setIcon(GLFWwindow* w, const ResourcePtr& icon) {
  if (!icon) return;
  int iw = 0, ih = 0, n = 0;
  unsigned char* px =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(icon->content.data()),
                            static_cast<int>(icon->content.size()), &iw, &ih, &n, 4);
  if (!px) return;
  std::vector<unsigned char> large = boxScaled(px, iw, ih, 32), small = boxScaled(px, iw, ih, 16);
  stbi_image_free(px);
  GLFWimage images[] = {{32, 32, large.data()}, {16, 16, small.data()}};
  glfwSetWindowIcon(w, 2, images);
}

}  // namespace tk::detail
