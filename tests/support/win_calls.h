// Windows tests: the runner's system calls (core/win_calls.h) replaced for as long as the object
// lives, with a record of how every command was started.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "core/win_calls.h"

namespace pelloran::testing {

struct StartedCommand {
  std::wstring program;
  DWORD creationFlags = 0;
  DWORD startupFlags = 0;  // STARTUPINFO dwFlags
  WORD showWindow = 0;
};

class SwappedWinCalls {
 public:
  // The system's calls, with every process start recorded before it is made.
  SwappedWinCalls();
  ~SwappedWinCalls();
  SwappedWinCalls(const SwappedWinCalls&) = delete;
  SwappedWinCalls& operator=(const SwappedWinCalls&) = delete;

  // Change an entry before the run it is meant for.
  core::WinCalls& calls() { return calls_; }
  // The starts made so far, oldest first.
  static std::vector<StartedCommand> started();

 private:
  core::WinCalls calls_;
};

}  // namespace pelloran::testing
