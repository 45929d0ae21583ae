// The Windows command runner against real processes: a helper program built beside the tests
// and the system's cmd.exe.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "core/command.h"
#include "core/net.h"
#include "core/text.h"
#include "support/listeners.h"
#include "support/sandbox.h"

namespace pelloran::core {
namespace {

using namespace std::chrono_literals;

std::filesystem::path testDirectory() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::filesystem::path(std::wstring(buf, n)).parent_path();
}

std::string child() { return (testDirectory() / "core_test_child.exe").string(); }

TEST(RunCommandWindows, ArgumentsArriveExactlyAsGiven) {
  const std::vector<std::string> args = {"args", "plain", "two words", "", "say \"hi\"",
                                         "C:\\my dir\\", "a\\\"b", "100%", "&|<>^"};
  const auto r = runCommand(Context::background(), child(), args);
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output,
            "[plain]\n[two words]\n[]\n[say \"hi\"]\n[C:\\my dir\\]\n[a\\\"b]\n[100%]\n[&|<>^]\n");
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
  const auto started = std::filesystem::temp_directory_path() /
                       ("pelloran-child-" + std::to_string(GetCurrentProcessId()));
  std::filesystem::remove(started);
  auto [ctx, cancel] = withCancel(Context::background());
  std::thread run([&, ctx = ctx] { runCommand(ctx, child(), {"hold", started.string()}); });
  for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(std::filesystem::exists(started)) << "the child did not start";

  listener.reset();  // closed while the child lives: nobody may accept on it any more
  const Dialed d = tcpConnect(Context::background(), "127.0.0.1", port, 2s);
  cancel();
  run.join();
  std::filesystem::remove(started);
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
