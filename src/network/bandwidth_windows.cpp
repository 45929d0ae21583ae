// Windows: a Toolhelp32 walk of all processes, each opened for limited query access and asked
// for its I/O counters.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <mutex>

#include "core/win_text.h"
#include "network/bandwidth.h"

namespace pelloran::network {
namespace {

static_assert(sizeof(procIoCounters) == 6 * sizeof(std::uint64_t), "IO_COUNTERS layout");
static_assert(sizeof(PROCESSENTRY32W) == 568, "PROCESSENTRY32W layout");

using GetProcessIoCountersFn = BOOL(WINAPI*)(HANDLE, procIoCounters*);

core::Error winError(const char* what, DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string msg;
  if (n > 0 && text) {
    msg = core::narrow(std::wstring(text, n));
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) {
      msg.pop_back();
    }
  }
  if (text) LocalFree(text);
  if (msg.empty()) msg = "system error " + std::to_string(code);
  return core::Error{std::string(what) + ": " + msg};
}

// Looked up once, on first use; kept for the life of the process. Only the system directory is
// searched, so a kernel32.dll planted beside the program is never loaded.
GetProcessIoCountersFn boundGetProcessIoCounters() {
  static std::once_flag once;
  static GetProcessIoCountersFn fn = nullptr;
  std::call_once(once, [] {
    HMODULE lib = LoadLibraryExW(L"kernel32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (lib) {
      fn = reinterpret_cast<GetProcessIoCountersFn>(
          reinterpret_cast<void*>(GetProcAddress(lib, "GetProcessIoCounters")));
    }
  });
  return fn;
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

core::Failure getProcessIoCounters(void* process, procIoCounters* out) {
  const auto fn = boundGetProcessIoCounters();
  if (!fn) return core::Error{"GetProcessIoCounters: not available"};
  if (fn(static_cast<HANDLE>(process), out) == 0) {
    return winError("GetProcessIoCounters", GetLastError());
  }
  return std::nullopt;
}

SnapshotResult snapshotIO() {
  SnapshotResult res;
  Handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (snap.get() == INVALID_HANDLE_VALUE) {
    res.err = winError("CreateToolhelp32Snapshot", GetLastError());
    return res;
  }
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  if (!Process32FirstW(snap.get(), &entry)) {
    res.err = winError("Process32FirstW", GetLastError());
    return res;
  }
  do {
    if (entry.th32ProcessID == 0) continue;
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
    if (!process.get()) continue;  // protected, or another user's: left out
    procIoCounters io;
    if (getProcessIoCounters(process.get(), &io)) continue;
    entry.szExeFile[MAX_PATH - 1] = L'\0';
    res.processes[static_cast<std::int64_t>(entry.th32ProcessID)] =
        processSnapshot{core::narrow(entry.szExeFile), io};
  } while (Process32NextW(snap.get(), &entry));
  return res;
}

}  // namespace pelloran::network
