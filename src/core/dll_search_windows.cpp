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

namespace pelloran::core {

// ---- search ---------------------------------------------------------------------------------

void restrictDllSearchToSystem() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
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

namespace {

// This module's image: its delay-import table lists, per DLL, the functions it takes from it.
const unsigned char* imageBase() {
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&imageBase), &self);
  return reinterpret_cast<const unsigned char*>(self);
}

// Every function `dll` must have, checked against `module`; one descriptor of the table.
Failure checkFunctions(const unsigned char* base, const ImgDelayDescr& d, HMODULE module,
                       const std::string& dll) {
  for (auto* t = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d.rvaINT); t->u1.AddressOfData;
       ++t) {
    DelayLoadProc p{};
    if (IMAGE_SNAP_BY_ORDINAL(t->u1.Ordinal)) {
      p.dwOrdinal = static_cast<DWORD>(IMAGE_ORDINAL(t->u1.Ordinal));
    } else {
      p.fImportByName = TRUE;
      p.szProcName = reinterpret_cast<const char*>(
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + t->u1.AddressOfData)->Name);
    }
    const LPCSTR name = p.fImportByName ? p.szProcName : MAKEINTRESOURCEA(p.dwOrdinal);
    if (!GetProcAddress(module, name)) return Error{procName(p) + " is missing from " + dll};
  }
  return std::nullopt;
}

Failure checkNow(const std::string& dll) {
  const unsigned char* base = imageBase();
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT];
  HMODULE module = nullptr;
  for (auto* d = reinterpret_cast<const ImgDelayDescr*>(base + dir.VirtualAddress);
       dir.VirtualAddress && d->rvaDLLName; ++d) {
    // Addresses rather than offsets are a 32-bit relic that no 64-bit linker writes.
    if (!(d->grAttrs & dlattrRva)) continue;
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->rvaDLLName), dll.c_str()) != 0) continue;
    if (!module) module = LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module) return Error{dll + " could not be loaded from the system folder"};
    if (auto e = checkFunctions(base, *d, module, dll)) {
      FreeLibrary(module);
      return e;
    }
  }
  if (!module) return Error{dll + " is not among the program's delay-loaded DLLs"};
  return std::nullopt;  // kept loaded, so the calls that follow find it
}

}  // namespace

Failure checkDelayImports(std::string_view dll) {
  static std::mutex mu;
  static std::map<std::string, Failure> known;
  std::string key(dll);
  CharLowerBuffA(key.data(), static_cast<DWORD>(key.size()));
  std::lock_guard<std::mutex> lock(mu);
  auto it = known.find(key);
  if (it == known.end()) it = known.emplace(key, checkNow(key)).first;
  return it->second;
}

}  // namespace pelloran::core
