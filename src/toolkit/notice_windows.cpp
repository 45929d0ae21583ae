#include <windows.h>

#include "toolkit/notice.h"

namespace tk::detail {
namespace {

std::wstring wide(const std::string& utf8) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

}  // namespace

// The usual cause is a graphics driver without OpenGL 2.1: Windows' own 1.1 software renderer,
// as in many virtual machines and remote sessions.
void tellCannotOpen(const std::string& title, const std::string& why) {
  std::string text =
      "The window could not be opened.\n\n"
      "It needs OpenGL 2.1 graphics, which this computer's display driver does not offer here. "
      "This happens in some virtual machines and remote desktop sessions; installing the "
      "graphics card's own driver usually helps.\n\n"
      "Details: ";
  text += why;
  MessageBoxW(nullptr, wide(text).c_str(), wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace tk::detail
