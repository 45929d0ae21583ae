// Opening one of the system's own settings pages, such as the one where location access is
// allowed. Platform files: system_settings_windows.cpp, system_settings_linux.cpp.
#pragma once

#include <string>

namespace pelloran::app {

// Asks the system to open the settings page at `uri` and returns at once: the page opens (or the
// system says why it cannot) in its own time, never on the caller's thread. Where the platform
// has no such pages, nothing happens.
void openSystemSettings(const std::string& uri);

// Windows: how the page is opened, in place of the shell's ShellExecuteW (bound from shell32.dll
// in the system directory on first use). Tests put a recorder here; null gives the system's call
// back. Elsewhere unused.
using ShellOpenCall = void (*)(const wchar_t* verb, const wchar_t* file, int show);
void setShellOpenForTesting(ShellOpenCall call);

}  // namespace pelloran::app
