// UTF-8 <-> UTF-16 for Windows API calls. Windows builds only.
#pragma once

#include <string>

namespace pelloran::core {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
// The system directory (e.g. C:\Windows\system32) with a trailing backslash.
std::wstring systemDirectory();

}  // namespace pelloran::core
