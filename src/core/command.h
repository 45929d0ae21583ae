// Running a system command with an argument vector (never through a shell).
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::core {

struct CommandOptions {
  // Collect standard error into the same buffer, in the order the command writes.
  bool mergeStderr = false;
  // Windows: start without a console window (CREATE_NO_WINDOW and a hidden start-up window).
  // Ignored elsewhere.
  bool hideWindow = true;
};

struct CommandResult {
  // What the command printed, also when the run failed. On Windows it is decoded into UTF-8
  // from the console's OEM code page, in which system commands write to a pipe.
  std::string output;
  Failure err;  // start failure, non-zero exit, or the context ending first
};

// Starts `program` with `args` and waits for it. On Windows a bare program name is taken from
// the system directory (never the working directory), the arguments go as UTF-16 and the child
// inherits no handle but its own standard ones; on Linux the name is looked up on PATH.
// A context that already ended starts nothing. When the context ends first, the process is
// killed and what it printed so far comes back with the context's error.
CommandResult runCommand(const Context& ctx, const std::string& program,
                         const std::vector<std::string>& args, const CommandOptions& options = {});

// Windows command-line quoting: the inverse of CommandLineToArgvW's rules. Platform-neutral so
// it is tested everywhere.
std::string quoteWindowsArg(const std::string& arg);

}  // namespace pelloran::core
