// UTF-8 <-> UTF-16 and code-page text for Windows API calls. Windows builds only.
#pragma once

#include <string>
#include <string_view>

namespace pelloran::core {

std::wstring widen(const std::string& utf8);
std::string narrow(const std::wstring& utf16);
// The system directory (e.g. C:\Windows\system32) with a trailing backslash.
std::wstring systemDirectory();
// Text in a Windows code page (CP_OEMCP, 866, ...) as UTF-8; ASCII comes back unchanged.
std::string decodeCodePage(std::string_view bytes, unsigned codePage);

// The folder system commands (route, ping, arp, netsh, powershell) are started from: the system
// directory, with a trailing backslash.
std::wstring commandDirectory();
// Tests only: start system commands from `dir` (a folder of stand-ins); empty restores the
// system directory.
void setCommandDirectoryForTesting(const std::wstring& dir);

}  // namespace pelloran::core
