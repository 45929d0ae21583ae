// Settings pages on Windows, opened by their ms-settings: address through the shell. shell32.dll
// and ole32.dll are bound at run time from the system directory, as every system DLL the program
// does not import is.
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <atomic>
#include <thread>

#include "app/system_settings.h"
#include "core/win_text.h"

namespace pelloran::app {
namespace {

using ShellExecuteWFn = HINSTANCE(WINAPI*)(HWND, LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR, INT);
using CoInitializeExFn = HRESULT(WINAPI*)(LPVOID, DWORD);
using CoUninitializeFn = void(WINAPI*)();

std::atomic<ShellOpenCall> swappedShellOpen{nullptr};

// Null when the DLL or the function is missing. The DLL stays loaded for the process's life.
template <class Fn>
Fn systemProcedure(const wchar_t* dll, const char* name) {
  const HMODULE m = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return m ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
}

// The shell may hand the address to a handler it reaches through COM, hence COM on this thread.
void shellOpen(const wchar_t* verb, const wchar_t* file, int show) {
  static const auto execute = systemProcedure<ShellExecuteWFn>(L"shell32.dll", "ShellExecuteW");
  static const auto coInit = systemProcedure<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx");
  static const auto coUninit = systemProcedure<CoUninitializeFn>(L"ole32.dll", "CoUninitialize");
  if (execute == nullptr) return;
  const bool com = coInit != nullptr && coUninit != nullptr &&
                   SUCCEEDED(coInit(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  execute(nullptr, verb, file, nullptr, nullptr, show);
  if (com) coUninit();
}

}  // namespace

void openSystemSettings(const std::string& uri) {
  const ShellOpenCall swapped = swappedShellOpen.load();
  const ShellOpenCall call = swapped != nullptr ? swapped : shellOpen;
  // Starting the Settings app can take a while; the caller is the event-loop thread.
  std::thread([call, file = core::widen(uri)] {
    call(L"open", file.c_str(), SW_SHOWNORMAL);
  }).detach();
}

void setShellOpenForTesting(ShellOpenCall call) {
  swappedShellOpen.store(call);
}

}  // namespace pelloran::app
