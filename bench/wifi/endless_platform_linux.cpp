/*
 * Peak memory comes straight from getrusage, whose ru_maxrss Linux reports in KiB.
 */
#include <sys/resource.h>

#include "endless_platform.h"

namespace pelloran::bench {

long peakMemoryKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void useStandinCommands(const char*) {}

}  // namespace pelloran::bench
