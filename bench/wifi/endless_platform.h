// What endless_output.cpp needs of the platform.
#pragma once

namespace pelloran::bench {

// The peak resident set (Windows: peak working set) of this process, in KiB.
long peakMemoryKiB();
// Windows: start system commands from `dir` instead of the system directory. Linux takes the
// stand-ins from PATH and ignores it.
void useStandinCommands(const char* dir);

}  // namespace pelloran::bench
