// The WLAN seam on Windows: the six procedures of wlanapi.dll, bound by name. The library is
// loaded on the first call, from the system directory only, so a wlanapi.dll planted beside the
// program or in the working directory is never picked up; each procedure is looked up on its
// own first call. A missing library or procedure fails the call like a non-zero result code.
#include <windows.h>

#include <cstring>
#include <mutex>

#include "core/win_text.h"
#include "wifi/wlan.h"

namespace pelloran::wifi {
namespace {

// The procedures' signatures, as the library exports them.
using OpenHandleFn = DWORD(WINAPI*)(DWORD, PVOID, PDWORD, PHANDLE);
using CloseHandleFn = DWORD(WINAPI*)(HANDLE, PVOID);
using EnumInterfacesFn = DWORD(WINAPI*)(HANDLE, PVOID, PVOID*);
using QueryInterfaceFn = DWORD(WINAPI*)(HANDLE, const GUID*, DWORD, PVOID, PDWORD, PVOID*, PVOID);
using GetNetworkBssListFn = DWORD(WINAPI*)(HANDLE, const GUID*, PVOID, DWORD, BOOL, PVOID, PVOID*);
using FreeMemoryFn = VOID(WINAPI*)(PVOID);

// ERROR_DLL_NOT_FOUND / ERROR_PROC_NOT_FOUND, reported as the call's result code.
constexpr WlanResult kLibraryMissing = 1157;
constexpr WlanResult kProcedureMissing = 127;

// Library and procedures, bound once and kept for the life of the process.
class LazyLibrary {
 public:
  // The procedure's address, or null when the library or the procedure is missing.
  FARPROC procedure(const char* name, FARPROC& slot) {
    std::lock_guard lock(mu_);
    if (slot != nullptr) return slot;
    if (module_ == nullptr) module_ = load();
    if (module_ == nullptr) return nullptr;
    slot = GetProcAddress(module_, name);
    return slot;
  }
  bool loaded() {
    std::lock_guard lock(mu_);
    return module_ != nullptr;
  }

 private:
  static HMODULE load() {
    HMODULE m = LoadLibraryExW(L"wlanapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the restricted search flag: the full path keeps the same guarantee.
    if (m == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
      m = LoadLibraryExW((core::systemDirectory() + L"wlanapi.dll").c_str(), nullptr,
                         LOAD_WITH_ALTERED_SEARCH_PATH);
    return m;
  }

  std::mutex mu_;
  HMODULE module_ = nullptr;
};

template <class Fn>
class Procedure {
 public:
  Procedure(LazyLibrary& lib, const char* name) : lib_(lib), name_(name) {}
  // Null when it cannot be bound.
  Fn get() { return reinterpret_cast<Fn>(reinterpret_cast<void*>(lib_.procedure(name_, slot_))); }
  WlanResult missing() { return lib_.loaded() ? kProcedureMissing : kLibraryMissing; }

 private:
  LazyLibrary& lib_;
  const char* name_;
  FARPROC slot_ = nullptr;  // guarded by the library's lock
};

GUID toGuid(const WlanGuid& g) {
  GUID out;
  static_assert(sizeof(out) == std::tuple_size_v<WlanGuid>);
  std::memcpy(&out, g.data(), sizeof(out));
  return out;
}

HANDLE toHandle(WlanHandle h) { return reinterpret_cast<HANDLE>(h); }

class WindowsWlan final : public WlanApi {
 public:
  WlanResult WlanOpenHandle(std::uint32_t clientVersion, std::uint32_t* negotiatedVersion,
                            WlanHandle* handle) override {
    const auto fn = open_.get();
    if (fn == nullptr) return open_.missing();
    DWORD negotiated = 0;
    HANDLE h = nullptr;
    const DWORD rc = fn(clientVersion, nullptr, &negotiated, &h);
    *negotiatedVersion = negotiated;
    *handle = reinterpret_cast<WlanHandle>(h);
    return rc;
  }

  WlanResult WlanCloseHandle(WlanHandle handle) override {
    const auto fn = close_.get();
    if (fn == nullptr) return close_.missing();
    return fn(toHandle(handle), nullptr);
  }

  WlanResult WlanEnumInterfaces(WlanHandle handle, std::uint8_t** list) override {
    const auto fn = enum_.get();
    if (fn == nullptr) return enum_.missing();
    PVOID out = nullptr;
    const DWORD rc = fn(toHandle(handle), nullptr, &out);
    *list = static_cast<std::uint8_t*>(out);
    return rc;
  }

  WlanResult WlanQueryInterface(WlanHandle handle, const WlanGuid& guid, std::uint32_t opcode,
                                std::uint32_t* dataSize, std::uint8_t** data) override {
    const auto fn = query_.get();
    if (fn == nullptr) return query_.missing();
    const GUID g = toGuid(guid);
    DWORD size = 0;
    PVOID out = nullptr;
    const DWORD rc = fn(toHandle(handle), &g, opcode, nullptr, &size, &out, nullptr);
    *dataSize = size;
    *data = static_cast<std::uint8_t*>(out);
    return rc;
  }

  WlanResult WlanGetNetworkBssList(WlanHandle handle, const WlanGuid& guid, std::uint32_t bssType,
                                   bool securityEnabled, std::uint8_t** list) override {
    const auto fn = bss_.get();
    if (fn == nullptr) return bss_.missing();
    const GUID g = toGuid(guid);
    PVOID out = nullptr;
    const DWORD rc =
        fn(toHandle(handle), &g, nullptr, bssType, securityEnabled ? TRUE : FALSE, nullptr, &out);
    *list = static_cast<std::uint8_t*>(out);
    return rc;
  }

  void WlanFreeMemory(void* memory) override {
    if (const auto fn = free_.get()) fn(memory);
  }

 private:
  LazyLibrary lib_;
  Procedure<OpenHandleFn> open_{lib_, "WlanOpenHandle"};
  Procedure<CloseHandleFn> close_{lib_, "WlanCloseHandle"};
  Procedure<EnumInterfacesFn> enum_{lib_, "WlanEnumInterfaces"};
  Procedure<QueryInterfaceFn> query_{lib_, "WlanQueryInterface"};
  Procedure<GetNetworkBssListFn> bss_{lib_, "WlanGetNetworkBssList"};
  Procedure<FreeMemoryFn> free_{lib_, "WlanFreeMemory"};
};

}  // namespace

WlanApi& platformWlanApi() {
  // Never destroyed: the binding lasts as long as the process, even past static destruction.
  static WindowsWlan* const api = new WindowsWlan;
  return *api;
}

}  // namespace pelloran::wifi
