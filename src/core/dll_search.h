// Where the program may load DLLs from, and what happens when a system DLL it needs is missing.
#pragma once

#include <string_view>

#include "core/error.h"

namespace pelloran::core {

// Windows: from here on every DLL the process loads by name comes from the system directory
// only, never from the program's own folder (a download folder can hold anything) or the working
// directory. Called first in main, before any library loads one; when it fails the program must
// not go on, since the ordinary search would then look beside it. Elsewhere it does nothing.
Failure restrictDllSearchToSystem();

// Windows: a delay-imported DLL or function that cannot be found at its first call ends the
// program: a message box under this title names it (the program has no console), then the
// process exits with kMissingDllExit or kMissingFunctionExit. `title` must outlive the process.
void setLoadFailureTitle(const char* title);
inline constexpr int kMissingDllExit = 126;       // as ERROR_MOD_NOT_FOUND
inline constexpr int kMissingFunctionExit = 127;  // as ERROR_PROC_NOT_FOUND

// Windows: loads `dll` (e.g. "winhttp.dll") from the system directory and keeps it loaded, so
// that the delay-loaded calls into it that follow find it. A feature that can go on without the
// DLL calls this before its first call into it and reports the failure as its own. (A function
// missing from a DLL that loads still ends the program as above.) Elsewhere: no failure.
Failure loadSystemLibrary(std::string_view dll);

}  // namespace pelloran::core
