// A look-alike wlanapi.dll placed beside the test program, as an attacker would plant one. The
// WLAN binding must never load it; if it did, the capture would see this one's marker handle.
#include <windows.h>

extern "C" {

__declspec(dllexport) DWORD WINAPI WlanOpenHandle(DWORD, PVOID, PDWORD version, PHANDLE handle) {
  *version = 2;
  *handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x0BAD0BAD));
  return 0;
}
__declspec(dllexport) DWORD WINAPI WlanCloseHandle(HANDLE, PVOID) { return 0; }
__declspec(dllexport) DWORD WINAPI WlanEnumInterfaces(HANDLE, PVOID, PVOID* list) {
  *list = nullptr;
  return 0;
}
__declspec(dllexport) DWORD WINAPI WlanQueryInterface(HANDLE, const GUID*, DWORD, PVOID, PDWORD,
                                                      PVOID*, PVOID) {
  return 5;
}
__declspec(dllexport) DWORD WINAPI WlanGetNetworkBssList(HANDLE, const GUID*, PVOID, DWORD, BOOL,
                                                         PVOID, PVOID*) {
  return 5;
}
__declspec(dllexport) VOID WINAPI WlanFreeMemory(PVOID) {}
}
