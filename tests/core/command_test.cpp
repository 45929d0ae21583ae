#include "core/command.h"

#include <gtest/gtest.h>

namespace pelloran::core {
namespace {

using namespace std::chrono_literals;

TEST(QuoteWindowsArg, FollowsCommandLineToArgvRules) {
  struct Case {
    const char* in;
    const char* want;
  };
  const Case cases[] = {
      {"print", "print"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"name=Wi-Fi 2", "\"name=Wi-Fi 2\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},                        // no blank: left alone
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},            // trailing backslash doubled
      {"a\\\"b", "\"a\\\\\\\"b\""},                      // backslash before quote doubled
      {"tab\there", "\"tab\there\""},
  };
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArg(c.in), c.want) << c.in;
}

#ifndef _WIN32
TEST(RunCommand, CapturesOutputAndSucceeds) {
  const auto r = runCommand(Context::background(), "printf", {"%s|%s", "a b", "c"});
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output, "a b|c");
}

TEST(RunCommand, ArgumentsNeverPassThroughAShell) {
  const auto r = runCommand(Context::background(), "echo", {"$HOME;", "`id`"});
  EXPECT_EQ(r.output, "$HOME; `id`\n");
}

TEST(RunCommand, MergesStderrInWriteOrderOnlyWhenAsked) {
  const std::vector<std::string> script = {"-c", "echo out1; echo err1 >&2; echo out2"};
  EXPECT_EQ(runCommand(Context::background(), "sh", script, {.mergeStderr = true}).output,
            "out1\nerr1\nout2\n");
  EXPECT_EQ(runCommand(Context::background(), "sh", script).output, "out1\nout2\n");
}

TEST(RunCommand, NonZeroExitFailsButKeepsOutput) {
  const auto r = runCommand(Context::background(), "sh", {"-c", "echo partial; exit 3"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, "exit status 3");
  EXPECT_EQ(r.output, "partial\n");
}

TEST(RunCommand, MissingProgramFailsToStart) {
  const auto r = runCommand(Context::background(), "pelloran-no-such-program", {});
  ASSERT_TRUE(r.err);
  EXPECT_NE(r.err->message.find("start pelloran-no-such-program"), std::string::npos);
}

TEST(RunCommand, DeadlineKillsAndReturnsWhatWasPrinted) {
  auto [ctx, cancel] = withTimeout(Context::background(), 300ms);
  const auto start = Clock::now();
  const auto r = runCommand(ctx, "sh", {"-c", "echo first; sleep 30; echo never"});
  EXPECT_LT(Clock::now() - start, 5s);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kDeadlineExceeded);
  EXPECT_EQ(r.output, "first\n");
}

TEST(RunCommand, DeadlineAlsoAppliesAfterOutputCloses) {
  auto [ctx, cancel] = withTimeout(Context::background(), 200ms);
  const auto r = runCommand(ctx, "sh", {"-c", "exec >/dev/null; sleep 30"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kDeadlineExceeded);
}

TEST(RunCommand, EndedContextStartsNothing) {
  auto [ctx, cancel] = withCancel(Context::background());
  cancel();
  const auto r = runCommand(ctx, "sh", {"-c", "echo ran"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.output, "");
}
#endif

}  // namespace
}  // namespace pelloran::core
