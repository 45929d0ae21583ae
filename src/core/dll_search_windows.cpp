// DLL search on Windows: the process-wide default, the loader for delay-imported DLLs
// (cmake/DelayImport.cmake), which takes each from the system directory itself so that this holds
// even for a call made before main, and in the test programs; what happens when one is missing.
// Sections: search, missing at a call, checked ahead.
#include <windows.h>
// After windows.h, which it needs.
#include <delayimp.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "core/dll_search.h"
#include "core/win_calls.h"

namespace pelloran::core {

// ---- search ---------------------------------------------------------------------------------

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

// ---- missing at a call ----------------------------------------------------------------------

std::atomic<const char*> failureTitle{"Error"};

std::wstring wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string procName(const DelayLoadProc& p) {
  return p.fImportByName && p.szProcName ? std::string(p.szProcName)
                                         : "function number " + std::to_string(p.dwOrdinal);
}

// The helper raises an exception when this returns null, and nothing can catch it: the call site
// has no way on without the function. So the user is told what is missing and the process ends
// at once, as main's own exit does, without waiting for other threads. A second thread that
// fails meanwhile waits for that end.
[[noreturn]] void endForMissing(unsigned note, const DelayLoadInfo& info) {
  static std::atomic<bool> telling{false};
  if (telling.exchange(true)) Sleep(INFINITE);
  const std::string dll = info.szDll ? info.szDll : "a system DLL";
  const bool noDll = note == dliFailLoadLib;
  const std::string what =
      noDll ? "The Windows library " + dll + " could not be loaded."
            : "The function " + procName(info.dlp) + " could not be found in " + dll + ".";
  const std::string text = "The program cannot go on: a part of Windows it needs is missing.\n\n" +
                           what + "\n\nThe program will now close.";
  MessageBoxW(nullptr, wide(text).c_str(), wide(failureTitle.load()).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
  const UINT code = static_cast<UINT>(noDll ? pelloran::core::kMissingDllExit
                                            : pelloran::core::kMissingFunctionExit);
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);
}

FARPROC WINAPI onLoadFailure(unsigned note, PDelayLoadInfo info) {
  if ((note != dliFailLoadLib && note != dliFailGetProc) || !info) return nullptr;
  endForMissing(note, *info);
}

}  // namespace

// The delay-load helper asks the first hook before it loads a DLL, and the second when a DLL or
// a function cannot be found.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = loadFromSystemDirectory;
PfnDliHook __pfnDliFailureHook2 = onLoadFailure;
}

namespace pelloran::core {

void setLoadFailureTitle(const char* title) {
  if (title) failureTitle.store(title);
}

// ---- checked ahead --------------------------------------------------------------------------

Failure loadSystemLibrary(std::string_view dll) {
  // Each is loaded once and never freed: the answer holds for the process's life.
  static std::mutex mu;
  static std::map<std::string, Failure> known;
  std::string name(dll);
  CharLowerBuffA(name.data(), static_cast<DWORD>(name.size()));
  std::lock_guard<std::mutex> lock(mu);
  auto it = known.find(name);
  if (it == known.end()) {
    Failure f;
    if (!LoadLibraryExA(name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
      f = Error{name + " could not be loaded from the system folder"};
    it = known.emplace(name, f).first;
  }
  return it->second;
}

}  // namespace pelloran::core
