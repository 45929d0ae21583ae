#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <vector>

#include "core/command.h"
#include "core/win_calls.h"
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

constexpr DWORD kPipeBytes = 64 * 1024;

// A job that ends every process in it when its last handle closes: at the end of a run, or when
// this program exits, however it exits, so no command outlives us.
Failure createKillOnCloseJob(const WinCalls& os, Handle& job) {
  job.h = os.createJobObject(nullptr, nullptr);
  if (!job.h) return winError("job", GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!os.setInformationJobObject(job.h, JobObjectExtendedLimitInformation, &limits,
                                  sizeof limits)) {
    return winError("job", GetLastError());
  }
  return std::nullopt;
}

struct Child {
  Handle process, thread;
};

// Ends a child that must not run on and waits briefly for it to go; the job's end would take
// it anyway.
void stopChild(const WinCalls& os, HANDLE process) {
  os.terminateProcess(process, 1);
  os.waitForSingleObject(process, 1000);
}

// Every command runs hidden: no console window (CREATE_NO_WINDOW), and a hidden start-up window
// for a program that opens one. It starts suspended and runs only once it is in the job, so
// nothing it starts can escape the job either.
Failure startInJob(const WinCalls& os, const std::string& program,
                   const std::vector<std::string>& args, const CommandOptions& options, HANDLE nul,
                   HANDLE writeEnd, HANDLE job, Child& child) {
  const std::wstring app = resolveProgram(program);
  std::string cmdline = quoteWindowsArg(program);
  for (const auto& a : args) cmdline += " " + quoteWindowsArg(a);
  std::wstring wcmd = widen(cmdline);

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof si;
  si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
  si.StartupInfo.wShowWindow = SW_HIDE;
  si.StartupInfo.hStdInput = nul;
  si.StartupInfo.hStdOutput = writeEnd;
  si.StartupInfo.hStdError = options.mergeStderr ? writeEnd : nul;
  InheritOnly inherit({nul, writeEnd});
  if (!inherit.list()) return winError("handle list", GetLastError());
  si.lpAttributeList = inherit.list();
  const DWORD flags = EXTENDED_STARTUPINFO_PRESENT | CREATE_NO_WINDOW | CREATE_SUSPENDED;
  PROCESS_INFORMATION pi{};
  if (!os.createProcess(app.c_str(), wcmd.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                        &si.StartupInfo, &pi)) {
    return winError("start " + program, GetLastError());
  }
  child.process.h = pi.hProcess;
  child.thread.h = pi.hThread;
  if (!os.assignProcessToJobObject(job, pi.hProcess)) {
    const Error e = winError("job", GetLastError());
    stopChild(os, pi.hProcess);
    return e;
  }
  if (os.resumeThread(pi.hThread) == static_cast<DWORD>(-1)) {
    const Error e = winError("start " + program, GetLastError());
    stopChild(os, pi.hProcess);
    return e;
  }
  return std::nullopt;
}

// Reads what the pipe holds now, never blocking, and keeps at most kMaxCommandOutput bytes.
enum class Drained { kNothing, kSome, kClosed, kFull, kFailed };
Drained drainPipe(const WinCalls& os, HANDLE pipe, std::string& out, DWORD& error) {
  Drained state = Drained::kNothing;
  for (;;) {
    DWORD avail = 0;
    char buf[16384];
    DWORD got = 0;
    if (!os.peekNamedPipe(pipe, nullptr, 0, nullptr, &avail, nullptr) ||
        (avail > 0 && !os.readFile(pipe, buf, std::min<DWORD>(avail, sizeof buf), &got, nullptr))) {
      error = GetLastError();
      // A broken pipe is its end: every writer has closed it.
      return error == ERROR_BROKEN_PIPE ? Drained::kClosed : Drained::kFailed;
    }
    if (avail == 0) return state;
    const size_t room = kMaxCommandOutput - out.size();
    out.append(buf, std::min<size_t>(got, room));
    if (got > room) return Drained::kFull;
    state = Drained::kSome;
  }
}

// What a drain that must end the run means, or nothing.
Failure drainFailure(Drained d, DWORD error) {
  if (d == Drained::kFailed) return winError("read", error);
  if (d == Drained::kFull) return Error{std::string(kOutputLimitReached)};
  return std::nullopt;
}

// Collects the child's output until it exits; stops it when the context ends, the output
// passes its limit or an OS call fails. Every one of those is the run's failure.
Failure collect(const Context& ctx, const WinCalls& os, HANDLE process, HANDLE pipe,
                std::string& out) {
  Failure stopped;
  DWORD error = 0;
  for (;;) {
    const Drained d = drainPipe(os, pipe, out, error);
    if ((stopped = drainFailure(d, error))) break;
    // Output waiting means more may follow at once: look again without sleeping.
    const DWORD w = os.waitForSingleObject(process, d == Drained::kSome ? 0 : kSliceMs);
    if (w == WAIT_OBJECT_0) break;
    if (w == WAIT_FAILED) stopped = winError("wait", GetLastError());
    else stopped = ctx.err();
    if (stopped) break;
  }
  if (stopped) {
    stopChild(os, process);
    return stopped;
  }
  // What the child wrote just before it exited.
  const Drained last = drainPipe(os, pipe, out, error);
  if (auto e = drainFailure(last, error)) return e;
  DWORD code = 0;
  if (!os.getExitCodeProcess(process, &code)) return winError("exit code", GetLastError());
  if (code != 0) return Error{"exit status " + std::to_string(code)};
  return std::nullopt;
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
  const WinCalls& os = winCalls();

  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  Handle readEnd, writeEnd, nul;
  if (!os.createPipe(&readEnd.h, &writeEnd.h, &sa, kPipeBytes)) {
    res.err = winError("pipe", GetLastError());
    return res;
  }
  // Our end stays ours: a child holding it would keep the pipe open after its writer is gone.
  if (!os.setHandleInformation(readEnd.h, HANDLE_FLAG_INHERIT, 0)) {
    res.err = winError("pipe", GetLastError());
    return res;
  }
  nul.h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                      OPEN_EXISTING, 0, nullptr);
  if (nul.h == INVALID_HANDLE_VALUE) {
    res.err = winError("open NUL", GetLastError());
    return res;
  }
  Handle job;
  if ((res.err = createKillOnCloseJob(os, job))) return res;

  Child child;
  res.err = startInJob(os, program, args, options, nul.h, writeEnd.h, job.h, child);
  if (res.err) return res;
  writeEnd.reset();  // the pipe reports its end once the child's copy is gone

  res.err = collect(ctx, os, child.process.h, readEnd.h, res.output);
  res.output = fromConsole(res.output);
  return res;  // closing the job ends whatever the child started and left running
}

}  // namespace pelloran::core
