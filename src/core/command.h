// Running a system command with an argument vector (never through a shell).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::core {

// The most output a command may print. The parsers need a few KB; a command that prints
// without end is stopped here instead of filling memory and outliving its budget.
constexpr std::size_t kMaxCommandOutput = std::size_t{1} << 20;
// The failure of a command stopped at that limit.
constexpr std::string_view kOutputLimitReached = "output over 1 MiB: command stopped";

struct CommandOptions {
  // Collect standard error into the same buffer, in the order the command writes.
  bool mergeStderr = false;
};

struct CommandResult {
  // What the command printed, also when the run failed; never more than kMaxCommandOutput
  // bytes as the command wrote them. On Windows it is decoded into UTF-8 from the console's OEM
  // code page, in which system commands write to a pipe.
  std::string output;
  // Start failure, non-zero exit, the context ending first, an OS call failing, or
  // kOutputLimitReached. Whenever it is set the output may be incomplete: a caller may parse
  // it as partial output (as after a deadline), never as a complete run.
  Failure err;
};

// Starts `program` with `args` and waits for it. Every command runs hidden: on Windows without
// a console window (CREATE_NO_WINDOW and a hidden start-up window); a bare program name is taken
// from the system directory (never the working directory), the arguments go as UTF-16, the child
// inherits no handle but its own standard ones, and it lives in a job that ends it (and whatever
// it started) when the run ends or this program exits. On Linux the name is looked up on PATH
// and the child's environment is ours with LC_ALL=C, so its output is never translated.
// A context that already ended starts nothing. When the context ends first, or the command
// prints more than kMaxCommandOutput bytes, the process is killed and what it printed so far
// (up to the limit) comes back with the context's error or kOutputLimitReached.
CommandResult runCommand(const Context& ctx, const std::string& program,
                         const std::vector<std::string>& args, const CommandOptions& options = {});

// Windows command-line quoting: the inverse of CommandLineToArgvW's rules. Platform-neutral so
// it is tested everywhere.
std::string quoteWindowsArg(const std::string& arg);

}  // namespace pelloran::core
