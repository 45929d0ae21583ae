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
#include "core/win_text.h"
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
  const bool childRuns = std::filesystem::exists(started);
  Dialed d;
  if (childRuns) {
    listener.reset();  // closed while the child lives: nobody may accept on it any more
    d = tcpConnect(Context::background(), "127.0.0.1", port, 2s);
  }
  cancel();
  run.join();
  std::filesystem::remove(started);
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
