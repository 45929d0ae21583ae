// The Windows calls that start and watch commands and restrict the DLL search, behind one table
// so that tests can make any of them fail. Windows builds only.
#pragma once

#include <windows.h>

#include <atomic>

namespace pelloran::core {

struct WinCalls {
  decltype(&::CreatePipe) createPipe = ::CreatePipe;
  decltype(&::SetHandleInformation) setHandleInformation = ::SetHandleInformation;
  decltype(&::CreateJobObjectW) createJobObject = ::CreateJobObjectW;
  decltype(&::SetInformationJobObject) setInformationJobObject = ::SetInformationJobObject;
  decltype(&::CreateProcessW) createProcess = ::CreateProcessW;
  decltype(&::AssignProcessToJobObject) assignProcessToJobObject = ::AssignProcessToJobObject;
  decltype(&::ResumeThread) resumeThread = ::ResumeThread;
  decltype(&::PeekNamedPipe) peekNamedPipe = ::PeekNamedPipe;
  decltype(&::ReadFile) readFile = ::ReadFile;
  decltype(&::WaitForSingleObject) waitForSingleObject = ::WaitForSingleObject;
  decltype(&::GetExitCodeProcess) getExitCodeProcess = ::GetExitCodeProcess;
  decltype(&::TerminateProcess) terminateProcess = ::TerminateProcess;
  decltype(&::SetDefaultDllDirectories) setDefaultDllDirectories = ::SetDefaultDllDirectories;
};

namespace detail {
inline std::atomic<const WinCalls*> winCallsForTesting{nullptr};
}  // namespace detail

// The calls in use: the system's own unless a test has put others in their place.
inline const WinCalls& winCalls() {
  static const WinCalls system;
  const WinCalls* swapped = detail::winCallsForTesting.load(std::memory_order_acquire);
  return swapped ? *swapped : system;
}

// Tests only: `calls` (kept alive by the caller) answer every call from now on; nullptr gives
// the system's back. Not while a command runs.
inline void setWinCallsForTesting(const WinCalls* calls) {
  detail::winCallsForTesting.store(calls, std::memory_order_release);
}

}  // namespace pelloran::core
