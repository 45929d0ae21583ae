#include <windows.h>

#include <initializer_list>
#include <mutex>
#include <vector>

#include "core/command.h"
#include "core/win_text.h"

namespace pelloran::core {
namespace {

constexpr DWORD kSliceMs = 20;

struct Handle {
  HANDLE h = nullptr;
  ~Handle() { reset(); }
  void reset() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

Error winError(const std::string& what, DWORD code) {
  return Error{what + ": Windows error " + std::to_string(code)};
}

// Reads whatever the pipe holds now without blocking; false once the writer is gone.
bool drainPipe(HANDLE pipe, std::string& out) {
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr)) return false;
    if (avail == 0) return true;
    char buf[4096];
    DWORD got = 0;
    const DWORD want = avail < sizeof buf ? avail : static_cast<DWORD>(sizeof buf);
    if (!ReadFile(pipe, buf, want, &got, nullptr)) return false;
    out.append(buf, got);
  }
}

// The attribute list that lets a child inherit the named handles and nothing else: without it
// every inheritable handle of the program (other threads' pipes, sockets) would leak into it.
class InheritOnly {
 public:
  explicit InheritOnly(std::initializer_list<HANDLE> handles) : handles_(handles) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    buf_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(buf_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~InheritOnly() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  InheritOnly(const InheritOnly&) = delete;
  InheritOnly& operator=(const InheritOnly&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::vector<HANDLE> handles_;  // must outlive the list, which points into it
  std::vector<unsigned char> buf_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// System commands write to a pipe in the code page of their console, which is the OEM one
// (437, 850, 866, ...): a child started without a window gets a console of its own, and a GUI
// program has none to share. Adapter names and other text reach us as UTF-8.
std::string fromConsole(const std::string& bytes) {
  return decodeCodePage(bytes, CP_OEMCP);
}

std::wstring resolveProgram(const std::string& program) {
  // A bare name runs from the system directory only, so a same-named program planted in the
  // working directory or on PATH cannot run instead.
  if (program.find_first_of("\\/:") != std::string::npos) return widen(program);
  std::wstring path = commandDirectory() + widen(program);
  if (program.size() < 4 || program.compare(program.size() - 4, 4, ".exe") != 0) path += L".exe";
  return path;
}

struct CommandDirectory {
  std::mutex mu;
  std::wstring dir;  // empty: the system directory
};
CommandDirectory& commandDirectoryOverride() {
  static CommandDirectory d;
  return d;
}

}  // namespace

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string narrow(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring systemDirectory() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  std::wstring dir = (n > 0 && n < MAX_PATH) ? std::wstring(buf, n) : L"C:\\Windows\\System32";
  if (dir.back() != L'\\') dir += L'\\';
  return dir;
}

std::string decodeCodePage(std::string_view bytes, unsigned codePage) {
  bool ascii = true;
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(bytes);
  const int len = static_cast<int>(bytes.size());
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), len, nullptr, 0);
  if (n <= 0) return std::string(bytes);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), len, w.data(), n);
  return narrow(w);
}

std::wstring commandDirectory() {
  auto& o = commandDirectoryOverride();
  {
    std::lock_guard<std::mutex> lock(o.mu);
    if (!o.dir.empty()) return o.dir;
  }
  return systemDirectory();
}

void setCommandDirectoryForTesting(const std::wstring& dir) {
  auto& o = commandDirectoryOverride();
  std::lock_guard<std::mutex> lock(o.mu);
  o.dir = dir;
  if (!o.dir.empty() && o.dir.back() != L'\\') o.dir += L'\\';
}

CommandResult runCommand(const Context& ctx, const std::string& program,
                         const std::vector<std::string>& args, const CommandOptions& options) {
  CommandResult res;
  if (auto e = ctx.err()) {
    res.err = e;
    return res;
  }

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle readEnd, writeEnd, nul;
  if (!CreatePipe(&readEnd.h, &writeEnd.h, &sa, 0)) {
    res.err = winError("pipe", GetLastError());
    return res;
  }
  SetHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0);
  nul.h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                      OPEN_EXISTING, 0, nullptr);
  if (nul.h == INVALID_HANDLE_VALUE) {
    res.err = winError("open NUL", GetLastError());
    return res;
  }

  const std::wstring app = resolveProgram(program);
  std::string cmdline = quoteWindowsArg(program);
  for (const auto& a : args) cmdline += " " + quoteWindowsArg(a);
  std::wstring wcmd = widen(cmdline);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  si.StartupInfo.hStdInput = nul.h;
  si.StartupInfo.hStdOutput = writeEnd.h;
  si.StartupInfo.hStdError = options.mergeStderr ? writeEnd.h : nul.h;
  DWORD flags = EXTENDED_STARTUPINFO_PRESENT;
  if (options.hideWindow) {
    si.StartupInfo.dwFlags |= STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    flags |= CREATE_NO_WINDOW;
  }
  InheritOnly inherit({nul.h, writeEnd.h});
  if (!inherit.list()) {
    res.err = winError("handle list", GetLastError());
    return res;
  }
  si.lpAttributeList = inherit.list();
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(app.c_str(), wcmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                      &si.StartupInfo, &pi)) {
    res.err = winError("start " + program, GetLastError());
    return res;
  }
  Handle process{pi.hProcess}, thread{pi.hThread};
  writeEnd.reset();

  Failure stopped;
  for (;;) {
    drainPipe(readEnd.h, res.output);
    const DWORD w = WaitForSingleObject(process.h, kSliceMs);
    if (w == WAIT_OBJECT_0) break;
    if ((stopped = ctx.err())) {
      TerminateProcess(process.h, 1);
      WaitForSingleObject(process.h, 1000);
      break;
    }
  }
  drainPipe(readEnd.h, res.output);
  res.output = fromConsole(res.output);
  if (stopped) {
    res.err = stopped;
    return res;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.h, &code);
  if (code != 0) res.err = Error{"exit status " + std::to_string(code)};
  return res;
}

}  // namespace pelloran::core
