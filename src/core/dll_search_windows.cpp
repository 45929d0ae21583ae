// DLL search on Windows: the process-wide default, and the loader for delay-imported DLLs
// (cmake/DelayImport.cmake), which takes each from the system directory itself so that this holds
// even for a call made before main, and in the test programs.
#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <string>

#include "core/dll_search.h"
#include "core/win_calls.h"

namespace pelloran::core {

Failure restrictDllSearchToSystem() {
  if (winCalls().setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return std::nullopt;
  return Error{"restricting the DLL search to the system directory: Windows error " +
               std::to_string(GetLastError())};
}

}  // namespace pelloran::core

namespace {

FARPROC WINAPI loadFromSystemDirectory(unsigned note, PDelayLoadInfo info) {
  if (note != dliNotePreLoadLibrary) return nullptr;
  // Null lets the helper try LoadLibraryA, which after restrictDllSearchToSystem searches the
  // system directory only as well; a system DLL that fails here fails there too.
  return reinterpret_cast<FARPROC>(
      LoadLibraryExA(info->szDll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

}  // namespace

// The delay-load helper asks this hook before it loads a DLL.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = loadFromSystemDirectory;
}
