// A wlanapi.dll standing in for the system's where location access is off for desktop programs:
// one wireless interface in the connected state, whose connection details and BSS list are
// refused with ERROR_ACCESS_DENIED. With PELLORAN_STANDIN_WLAN=fail both calls fail for another
// reason (ERROR_GEN_FAILURE) instead, as a driver that reports nothing does. scripts/windows-gui-
// smoke puts it in the Wine prefix's system directory for a run of the program, where the WLAN
// binding loads it from.
#include <windows.h>

#include <cstring>

namespace {

constexpr DWORD kAccessDenied = 5, kGenFailure = 31;
constexpr DWORD kConnected = 1;
constexpr SIZE_T kEntrySize = 532, kStateOffset = 528;

DWORD refusal() {
  wchar_t buf[8];
  const DWORD n = GetEnvironmentVariableW(L"PELLORAN_STANDIN_WLAN", buf, 8);
  return n == 4 && lstrcmpW(buf, L"fail") == 0 ? kGenFailure : kAccessDenied;
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI WlanOpenHandle(DWORD, PVOID, PDWORD version, PHANDLE handle) {
  *version = 2;
  *handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5151));
  return 0;
}
__declspec(dllexport) DWORD WINAPI WlanCloseHandle(HANDLE, PVOID) {
  return 0;
}
__declspec(dllexport) DWORD WINAPI WlanEnumInterfaces(HANDLE, PVOID, PVOID* list) {
  auto* p = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, 8 + kEntrySize));
  if (p == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  const DWORD count = 1;
  std::memcpy(p, &count, 4);
  std::memset(p + 8, 0x42, 16);  // the interface's GUID
  std::memcpy(p + 8 + kStateOffset, &kConnected, 4);
  *list = p;
  return 0;
}
__declspec(dllexport) DWORD WINAPI
    WlanQueryInterface(HANDLE, const GUID*, DWORD, PVOID, PDWORD size, PVOID* data, PVOID) {
  *size = 0;
  *data = nullptr;
  return refusal();
}
__declspec(dllexport) DWORD WINAPI
    WlanGetNetworkBssList(HANDLE, const GUID*, PVOID, DWORD, BOOL, PVOID, PVOID* list) {
  *list = nullptr;
  return refusal();
}
__declspec(dllexport) VOID WINAPI WlanFreeMemory(PVOID memory) {
  if (memory != nullptr) HeapFree(GetProcessHeap(), 0, memory);
}
}
