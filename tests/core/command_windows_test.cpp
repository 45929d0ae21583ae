// The Windows command runner against real processes: a helper program built beside the tests
// and the system's cmd.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "core/command.h"
#include "core/net.h"
#include "core/text.h"
#include "core/win_calls.h"
#include "core/win_text.h"
#include "support/listeners.h"
#include "support/sandbox.h"
#include "support/win_calls.h"

namespace pelloran::core {
namespace {

using namespace std::chrono_literals;

std::filesystem::path testDirectory() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n)).parent_path();
}

std::string child() { return (testDirectory() / "core_test_child.exe").string(); }

// Where a child started with `mode` writes its process id; removed on both ends of the test.
class PidFile {
 public:
  explicit PidFile(const std::string& mode)
      : path_(std::filesystem::temp_directory_path() /
              ("pelloran-" + mode + "-" + std::to_string(GetCurrentProcessId()))) {
    std::filesystem::remove(path_);
  }
  ~PidFile() { std::filesystem::remove(path_); }
  std::string path() const { return path_.string(); }
  DWORD pid() const {
    unsigned long pid = 0;
    if (FILE* f = _wfopen(path_.c_str(), L"r")) {
      if (std::fscanf(f, "%lu", &pid) != 1) pid = 0;
      std::fclose(f);
    }
    return pid;
  }

 private:
  std::filesystem::path path_;
};

// Whether process `pid` has ended, given up to `ms` to do so.
bool endsWithin(DWORD pid, DWORD ms) {
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process any more
  const bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

TEST(RunCommandWindows, ArgumentsArriveExactlyAsGiven) {
  const std::vector<std::string> args = {"args", "plain", "two words", "", "say \"hi\"",
                                         "C:\\my dir\\", "a\\\"b", "100%", "&|<>^"};
  const auto r = runCommand(Context::background(), child(), args);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output,
            "[plain]\n[two words]\n[]\n[say \"hi\"]\n[C:\\my dir\\]\n[a\\\"b]\n[100%]\n[&|<>^]\n");
}

TEST(RunCommandWindows, ArgumentsReachTheChildAsUtf16) {
  const auto r = runCommand(Context::background(), child(),
                            {"wargs", "Conexi\xC3\xB3n de red", "\xD0\xA1\xD0\xB5\xD1\x82\xD1\x8C",
                             "caf\xC3\xA9 \"\xE2\x80\x99\"", "\xF0\x9F\x93\xB6"});
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output,
            "[Conexi\\u00F3n de red]\n[\\u0421\\u0435\\u0442\\u044C]\n[caf\\u00E9 \"\\u2019\"]\n"
            "[\\uD83D\\uDCF6]\n");
}

TEST(RunCommandWindows, OutputIsDecodedFromTheOemCodePage) {
  // What the machine's OEM code page can hold (437 and 850 have these; 866 has neither).
  const char* text = GetOEMCP() == 866 ? "\xD0\x91\xD0\xB5\xD1\x81\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB2"
                                         "\xD0\xBE\xD0\xB4\xD0\xBD\xD0\xB0\xD1\x8F"
                                       : "Conexi\xC3\xB3n de red inal\xC3\xA1mbrica";
  const auto r = runCommand(Context::background(), child(), {"oem", text});
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output, text);
}

TEST(DecodeCodePage, OemCodePagesToUtf8) {
  struct Case {
    unsigned codePage;
    std::string bytes, want;
  };
  const Case cases[] = {
      {437, "Conexi\xA2n de red inal\xA0mbrica", "Conexi\xC3\xB3n de red inal\xC3\xA1mbrica"},
      {850, "Conexi\xA2n de red inal\xA0mbrica", "Conexi\xC3\xB3n de red inal\xC3\xA1mbrica"},
      {850, "R\x82seau sans fil", "R\xC3\xA9seau sans fil"},
      {866, "\x81\xA5\xE1\xAF\xE0\xAE\xA2\xAE\xA4\xAD\xA0\xEF \xE1\xA5\xE2\xEC",
       "\xD0\x91\xD0\xB5\xD1\x81\xD0\xBF\xD1\x80\xD0\xBE\xD0\xB2\xD0\xBE\xD0\xB4\xD0\xBD\xD0\xB0"
       "\xD1\x8F "
       "\xD1\x81\xD0\xB5\xD1\x82\xD1\x8C"},
      {866, "Bob's Wi-Fi\r\n", "Bob's Wi-Fi\r\n"},
      {437, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decodeCodePage(c.bytes, c.codePage), c.want) << c.codePage << " " << c.want;
}

TEST(RunCommandWindows, MergesStderrInWriteOrderOnlyWhenAsked) {
  EXPECT_EQ(runCommand(Context::background(), child(), {"mixed"}, {.mergeStderr = true}).output,
            "out1\nerr1\nout2\n");
  EXPECT_EQ(runCommand(Context::background(), child(), {"mixed"}).output, "out1\nout2\n");
}

TEST(RunCommandWindows, NonZeroExitFailsButKeepsOutput) {
  const auto r = runCommand(Context::background(), child(), {"exit", "3"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, "exit status 3");
  EXPECT_EQ(r.output, "partial\n");
}

TEST(RunCommandWindows, DeadlineKillsAndReturnsWhatWasPrinted) {
  // Long enough for a loaded Wine to start the child and let it print; far short of its 30 s.
  auto [ctx, cancel] = withTimeout(Context::background(), 3s);
  const auto start = Clock::now();
  const auto r = runCommand(ctx, child(), {"sleep"});
  EXPECT_LT(Clock::now() - start, 10s);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kDeadlineExceeded);
  EXPECT_EQ(r.output, "first\n");
}

TEST(RunCommandWindows, EveryCommandStartsHidden) {
  testing::SwappedWinCalls swapped;
  for (const bool merge : {false, true})
    EXPECT_FALSE(runCommand(Context::background(), child(), {"args"}, {.mergeStderr = merge}).err);
  const auto started = testing::SwappedWinCalls::started();
  ASSERT_EQ(started.size(), 2u);
  for (const auto& s : started) {
    EXPECT_NE(s.creationFlags & CREATE_NO_WINDOW, 0u);
    EXPECT_NE(s.startupFlags & STARTF_USESHOWWINDOW, 0u);
    EXPECT_EQ(s.showWindow, SW_HIDE);
  }
}

// System calls that fail as a test tells them to: each sets an error code and reports failure.
BOOL WINAPI failCreatePipe(PHANDLE, PHANDLE, LPSECURITY_ATTRIBUTES, DWORD) {
  SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return FALSE;
}
BOOL WINAPI failSetHandleInformation(HANDLE, DWORD, DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
HANDLE WINAPI failCreateJobObject(LPSECURITY_ATTRIBUTES, LPCWSTR) {
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}
BOOL WINAPI failSetInformationJobObject(HANDLE, JOBOBJECTINFOCLASS, LPVOID, DWORD) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
BOOL WINAPI failAssignProcessToJobObject(HANDLE, HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
DWORD WINAPI failResumeThread(HANDLE) {
  SetLastError(ERROR_ACCESS_DENIED);
  return static_cast<DWORD>(-1);
}
BOOL WINAPI failPeekNamedPipe(HANDLE, LPVOID, DWORD, LPDWORD, LPDWORD, LPDWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
DWORD WINAPI failWaitForSingleObject(HANDLE, DWORD) {
  SetLastError(ERROR_INVALID_HANDLE);
  return WAIT_FAILED;
}
BOOL WINAPI failGetExitCodeProcess(HANDLE, LPDWORD code) {
  *code = 0;  // what a caller that ignores the failure would read as success
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

TEST(RunCommandWindows, FailingSystemCallsAreErrors) {
  struct Case {
    const char* call;
    void (*inject)(WinCalls&);
    std::string want;
    const char* output;  // nullptr: whatever the child managed to print
  };
  const Case cases[] = {
      {"CreatePipe", [](WinCalls& c) { c.createPipe = failCreatePipe; }, "pipe: Windows error 4",
       ""},
      {"SetHandleInformation",
       [](WinCalls& c) { c.setHandleInformation = failSetHandleInformation; },
       "pipe: Windows error 6", ""},
      {"CreateJobObject", [](WinCalls& c) { c.createJobObject = failCreateJobObject; },
       "job: Windows error 8", ""},
      {"SetInformationJobObject",
       [](WinCalls& c) { c.setInformationJobObject = failSetInformationJobObject; },
       "job: Windows error 87", ""},
      // Started suspended: a child that cannot be put in the job never runs.
      {"AssignProcessToJobObject",
       [](WinCalls& c) { c.assignProcessToJobObject = failAssignProcessToJobObject; },
       "job: Windows error 5", ""},
      {"ResumeThread", [](WinCalls& c) { c.resumeThread = failResumeThread; },
       "start " + child() + ": Windows error 5", ""},
      {"PeekNamedPipe", [](WinCalls& c) { c.peekNamedPipe = failPeekNamedPipe; },
       "read: Windows error 6", ""},
      // Without a deadline: a runner that keeps polling a failed wait would never return.
      {"WaitForSingleObject", [](WinCalls& c) { c.waitForSingleObject = failWaitForSingleObject; },
       "wait: Windows error 6", nullptr},
      {"GetExitCodeProcess", [](WinCalls& c) { c.getExitCodeProcess = failGetExitCodeProcess; },
       "exit code: Windows error 6", "partial\n"},
  };
  for (const auto& c : cases) {
    testing::SwappedWinCalls swapped;
    c.inject(swapped.calls());
    // The deadline only keeps a runner that hangs on a failure from hanging the test.
    auto [ctx, cancel] = withTimeout(Context::background(), 20s);
    const auto r = runCommand(ctx, child(), {"exit", "0"});
    EXPECT_EQ(r.err, fail(c.want)) << c.call;
    if (c.output) {
      EXPECT_EQ(r.output, c.output) << c.call;
    }
  }
}

TEST(RunCommandWindows, OutputIsCappedAndTheCommandStopped) {
  PidFile flood("flood");
  // The deadline only keeps a runner without the limit from hanging the test.
  auto [ctx, cancel] = withTimeout(Context::background(), 60s);
  const auto r = runCommand(ctx, child(), {"flood", flood.path()});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kOutputLimitReached);
  ASSERT_EQ(r.output.size(), kMaxCommandOutput);
  EXPECT_EQ(r.output.substr(0, 20), "Reply from 10.44.0.1");
  const DWORD pid = flood.pid();
  ASSERT_NE(pid, 0u);
  EXPECT_TRUE(endsWithin(pid, 5000)) << "the command still prints";
}

TEST(RunCommandWindows, ChildEndsWithTheProgram) {
  // A program (not this one: it stays) that starts a long-lived command through the runner and
  // exits while the command runs. It is started directly, outside any job of the runner's.
  PidFile held("hold");
  std::wstring cmd = widen(quoteWindowsArg(child()) + " parent " + quoteWindowsArg(held.path()));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                             nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  const bool parentExited = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  if (!parentExited) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  ASSERT_TRUE(parentExited);
  ASSERT_EQ(code, 0u) << "the command did not start";
  const DWORD pid = held.pid();
  ASSERT_NE(pid, 0u);
  const bool ended = endsWithin(pid, 10000);
  if (!ended) {
    if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, pid)) {
      TerminateProcess(h, 1);
      CloseHandle(h);
    }
  }
  EXPECT_TRUE(ended) << "the command outlived the program that started it";
}

TEST(RunCommandWindows, EndedContextStartsNothing) {
  auto [ctx, cancel] = withCancel(Context::background());
  cancel();
  const auto r = runCommand(ctx, child(), {"args", "ran"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.output, "");
}

TEST(RunCommandWindows, BareNameRunsFromTheSystemDirectory) {
  const auto r = runCommand(Context::background(), "cmd", {"/c", "echo", "hello"});
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output, "hello\r\n");
}

TEST(RunCommandWindows, MissingProgramFailsToStart) {
  const auto r = runCommand(Context::background(), "pelloran-no-such-program", {});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, "start pelloran-no-such-program: Windows error 2");
  EXPECT_EQ(r.output, "");
}

TEST(RunCommandWindows, BareNameIgnoresTheWorkingDirectory) {
  // A program planted in the working directory must not run in place of a system command.
  const auto planted = std::filesystem::current_path() / "pelloran-planted.exe";
  std::filesystem::copy_file(child(), planted, std::filesystem::copy_options::overwrite_existing);
  const auto r = runCommand(Context::background(), "pelloran-planted", {"args", "ran"});
  std::filesystem::remove(planted);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.output, "");
}

TEST(RunCommandWindows, ChildInheritsNoSocket) {
  PELLORAN_REQUIRE_SEALED();
  // Winsock makes sockets inheritable by default: this listener stands for any the program holds.
  std::optional<testing::Listener> listener = testing::Listener::open("127.0.0.1", 0);
  const int port = listener->port();
  const PidFile started("child");
  auto [ctx, cancel] = withCancel(Context::background());
  std::thread run([&, ctx = ctx] { runCommand(ctx, child(), {"hold", started.path()}); });
  for (int i = 0; i < 500 && started.pid() == 0; ++i) std::this_thread::sleep_for(20ms);
  const bool childRuns = started.pid() != 0;
  Dialed d;
  if (childRuns) {
    listener.reset();  // closed while the child lives: nobody may accept on it any more
    d = tcpConnect(Context::background(), "127.0.0.1", port, 2s);
  }
  cancel();
  run.join();
  ASSERT_TRUE(childRuns) << "the child did not start";
  ASSERT_TRUE(d.err) << "a connection was accepted on the closed socket";
  EXPECT_TRUE(contains(d.err->message, "connection refused")) << d.err->message;
}

TEST(Sockets, AreNotInheritable) {
  PELLORAN_REQUIRE_SEALED();
  testing::Listener listener = testing::Listener::open("127.0.0.1", 0);
  const Dialed tcp = tcpConnect(Context::background(), "127.0.0.1", listener.port(), 2s);
  const Dialed udp = udpConnect("127.0.0.1", 53);
  for (const Dialed* d : {&tcp, &udp}) {
    ASSERT_FALSE(d->err) << d->err->message;
    DWORD flags = 0;
    ASSERT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(d->socket.native()), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
  }
}

}  // namespace
}  // namespace pelloran::core
