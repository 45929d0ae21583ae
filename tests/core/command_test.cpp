/*
 * Tests for quoteWindowsArg and, on non-Windows systems only, for runCommand run against real
 * system programs (printf, echo, sh, head, env). Each runCommand test passes a background,
 * deadline or cancelled context and checks the captured output together with the error message.
 * The tests cover stderr merging, the output cap and the environment the child sees. SavedVariable
 * restores LANG and LC_ALL after the environment test changes them.
 */
#include "core/command.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <stdlib.h>
#endif

#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "support/timing.h"

#ifndef _WIN32
// Our own environment, read to build the set the child is expected to see.
extern char** environ;
#endif

namespace pelloran::core {
namespace {

using namespace std::chrono_literals;

// An argument with no blank, tab or quote comes back unchanged, and an empty one becomes a quoted
// pair. A backslash is doubled only where a quote follows it, including the closing quote that
// quoting adds.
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
  // Streaming c.in names the case that failed.
  for (const auto& c : cases) EXPECT_EQ(quoteWindowsArg(c.in), c.want) << c.in;
}

#ifndef _WIN32
TEST(RunCommand, CapturesOutputAndSucceeds) {
  const auto r = runCommand(Context::background(), "printf", {"%s|%s", "a b", "c"});
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output, "a b|c");
}

// Through a shell, $HOME would expand and `id` would run; echo instead gets both literally and
// joins them with a blank.
TEST(RunCommand, ArgumentsNeverPassThroughAShell) {
  const auto r = runCommand(Context::background(), "echo", {"$HOME;", "`id`"});
  EXPECT_EQ(r.output, "$HOME; `id`\n");
}

// Without mergeStderr, err1 is left out of the output altogether.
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

// The call must return well before the 30 s sleep ends, and the output printed before the kill
// must be kept.
TEST(RunCommand, DeadlineKillsAndReturnsWhatWasPrinted) {
  // Long enough for a loaded machine to start the shell and let it print; far short of its 30 s.
  auto [ctx, cancel] = withTimeout(Context::background(), 1s);
  const auto start = Clock::now();
  const auto r = runCommand(ctx, "sh", {"-c", "echo first; sleep 30; echo never"});
  EXPECT_LT(Clock::now() - start, pelloran::testing::hangBound(1s));
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kDeadlineExceeded);
  EXPECT_EQ(r.output, "first\n");
}

// The shell closes its stdout and keeps running, so end of output alone cannot end the wait; only
// the deadline does.
TEST(RunCommand, DeadlineAlsoAppliesAfterOutputCloses) {
  auto [ctx, cancel] = withTimeout(Context::background(), 200ms);
  const auto r = runCommand(ctx, "sh", {"-c", "exec >/dev/null; sleep 30"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kDeadlineExceeded);
}

TEST(RunCommand, OutputIsCappedAndTheCommandStopped) {
  struct Case {
    size_t printed;
    bool cut;
  };
  // This is the boundary: exactly kMaxCommandOutput bytes succeeds, while one byte more is cut to
  // kMaxCommandOutput and reports kOutputLimitReached.
  const Case cases[] = {{kMaxCommandOutput, false}, {kMaxCommandOutput + 1, true}};
  for (const auto& c : cases) {
    const auto r =
        runCommand(Context::background(), "head", {"-c", std::to_string(c.printed), "/dev/zero"});
    EXPECT_EQ(r.output, std::string(kMaxCommandOutput, '\0')) << c.printed;
    EXPECT_EQ(r.err, c.cut ? fail(std::string(kOutputLimitReached)) : Failure{}) << c.printed;
  }
}

TEST(RunCommand, EndlessOutputStopsAtTheLimitLongBeforeTheDeadline) {
  // A printer that never ends on its own, slow enough (~10 MB/s) that a runner without the limit
  // holds no more than ~100 MB when the deadline, there only to end such a test, stops it.
  auto [ctx, cancel] = withTimeout(Context::background(), 10s);
  const auto r =
      runCommand(ctx, "sh", {"-c", "echo first; while :; do echo 64 bytes from 10.0.0.1; done"});
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, kOutputLimitReached);
  ASSERT_EQ(r.output.size(), kMaxCommandOutput);
  // The first 30 bytes are "first\n" (6), one 23-byte reply line (29) and the "6" that starts the
  // next line.
  EXPECT_EQ(r.output.substr(0, 30), "first\n64 bytes from 10.0.0.1\n6");
}

// The environment a command sees, as `env -0` prints it.
std::multiset<std::string> childEnvironment() {
  const auto r = runCommand(Context::background(), "env", {"-0"});
  EXPECT_FALSE(r.err);
  std::multiset<std::string> out;
  // env -0 ends every entry with a NUL, so the last find lands on the final byte and the loop
  // stops. The npos branch only covers output without a trailing NUL.
  for (size_t start = 0; start < r.output.size();) {
    const size_t end = r.output.find('\0', start);
    out.insert(r.output.substr(start, end - start));
    start = end == std::string::npos ? r.output.size() : end + 1;
  }
  return out;
}

// Restores a variable of our environment when the test ends.
class SavedVariable {
 public:
  // The value is kept only if the variable was set, so the destructor either restores it or unsets
  // it again.
  explicit SavedVariable(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) value_ = v;
  }
  ~SavedVariable() {
    if (value_) ::setenv(name_, value_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> value_;
};

TEST(RunCommand, ChildEnvironmentIsOursWithTheCLocale) {
  SavedVariable lcAll("LC_ALL"), lang("LANG");
  ::setenv("LANG", "fr_FR.UTF-8", 1);  // left as it is: LC_ALL alone overrides it
  // LC_ALL is first set to another locale and then unset. In both rounds the child must see
  // LC_ALL=C in its place, with LANG and everything else unchanged.
  for (const char* ours : {"de_DE.UTF-8", static_cast<const char*>(nullptr)}) {
    if (ours) ::setenv("LC_ALL", ours, 1);
    else ::unsetenv("LC_ALL");
    std::multiset<std::string> want;
    for (char** e = environ; *e != nullptr; ++e) {
      // Seven is the length of "LC_ALL=", so our own LC_ALL entry is dropped from the expected
      // set.
      if (std::string_view(*e).substr(0, 7) != "LC_ALL=") want.insert(*e);
    }
    want.insert("LC_ALL=C");
    EXPECT_EQ(childEnvironment(), want) << (ours ? ours : "LC_ALL unset");
  }
}

// The context is cancelled before the call, so no process runs and "ran" never appears in the
// output.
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
