// The textures a window draws with: the font atlas, the emoji strip and the pictures objects
// show, uploaded once each to the window's OpenGL context.
#pragma once

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <cstdint>
#include <map>

namespace tk::detail {

// An RGBA picture as a texture, with its mipmap levels when asked.
GLuint uploadRGBA(const unsigned char* pixels, int w, int h, bool mipmaps);

inline ImTextureID texId(GLuint t) {
  return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(t));
}

// Everything a window has uploaded; the context must be current while it is made and ended.
class Textures {
 public:
  Textures();
  ~Textures();
  Textures(const Textures&) = delete;
  Textures& operator=(const Textures&) = delete;
  // After a change of scale: the fonts baked again.
  void reloadFonts();
  GLuint emoji() const { return emoji_; }
  // Pictures by the address of their encoded bytes, decoded on first use (0: not decodable).
  std::map<const char*, GLuint>& images() { return images_; }

 private:
  GLuint fonts_ = 0, emoji_ = 0;
  std::map<const char*, GLuint> images_;
};

}  // namespace tk::detail
