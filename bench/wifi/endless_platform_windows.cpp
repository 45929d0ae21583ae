#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <string>

#include "core/win_text.h"
#include "endless_platform.h"

namespace pelloran::bench {

long peakMemoryKiB() {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) return -1;
  return static_cast<long>(c.PeakWorkingSetSize / 1024);
}

void useStandinCommands(const char* dir) {
  core::setCommandDirectoryForTesting(core::widen(dir));
}

}  // namespace pelloran::bench
