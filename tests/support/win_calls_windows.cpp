/*
 * Records each process start made through the swapped table in one process-wide list, then
 * forwards it to CreateProcessW. The constructor empties that list before installing the table, so
 * started() holds only the starts made since the newest SwappedWinCalls was built; the destructor
 * uninstalls the table.
 */
#include "support/win_calls.h"

#include <mutex>

namespace pelloran::testing {
namespace {

std::mutex mu;
std::vector<StartedCommand> starts;

BOOL WINAPI recordingCreateProcess(LPCWSTR app, LPWSTR cmd, LPSECURITY_ATTRIBUTES pa,
                                   LPSECURITY_ATTRIBUTES ta, BOOL inherit, DWORD flags, LPVOID env,
                                   LPCWSTR dir, LPSTARTUPINFOW si, LPPROCESS_INFORMATION pi) {
  {
    std::lock_guard<std::mutex> lock(mu);
    // A null application name is recorded as an empty string.
    starts.push_back({app ? app : L"", flags, si->dwFlags, si->wShowWindow});
  }
  return CreateProcessW(app, cmd, pa, ta, inherit, flags, env, dir, si, pi);
}

}  // namespace

SwappedWinCalls::SwappedWinCalls() {
  {
    std::lock_guard<std::mutex> lock(mu);
    starts.clear();
  }
  calls_.createProcess = recordingCreateProcess;
  core::setWinCallsForTesting(&calls_);
}

SwappedWinCalls::~SwappedWinCalls() { core::setWinCallsForTesting(nullptr); }

std::vector<StartedCommand> SwappedWinCalls::started() {
  std::lock_guard<std::mutex> lock(mu);
  return starts;
}

}  // namespace pelloran::testing
