// One gateway probe, or one command under a deadline, then its elapsed time and this process's
// peak resident set: what a command that prints without end costs the caller.
//
//   wifi_endless_output probe
//   wifi_endless_output command SECONDS PROGRAM [ARGS...]
//
// endless_output.sh runs it with stand-in commands in a sealed namespace.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command.h"
#include "wifi/gateway.h"

namespace {

using namespace pelloran;

long peakRssKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double msSince(core::Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(core::Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto start = core::Clock::now();
  if (mode == "probe") {
    const wifi::GatewayResult g = wifi::gatewayProbe(core::Context::background());
    const double ms = msSince(start);
    std::printf(
        "probe    elapsed %7.0f ms (budget %lld ms)  peak RSS %7ld KiB  gateway %s "
        "%lld ms %lld%%\n",
        ms, static_cast<long long>(wifi::kGatewayBudget.count() * 1000), peakRssKiB(), g.ip.c_str(),
        static_cast<long long>(g.pingMs), static_cast<long long>(g.lossPct));
    return 0;
  }
  if (mode == "command" && argc > 3) {
    const auto limit = std::chrono::seconds(std::atoi(argv[2]));
    auto [ctx, cancel] = core::withTimeout(core::Context::background(), limit);
    const std::vector<std::string> args(argv + 4, argv + argc);
    const core::CommandResult r = core::runCommand(ctx, argv[3], args, {.mergeStderr = true});
    const double ms = msSince(start);
    std::printf("%-8s elapsed %7.0f ms (deadline %lld ms)  peak RSS %7ld KiB  kept %zu bytes  %s\n",
                argv[3], ms, static_cast<long long>(limit.count() * 1000), peakRssKiB(),
                r.output.size(), r.err ? r.err->message.c_str() : "ok");
    return 0;
  }
  std::fprintf(stderr, "usage: %s probe | command SECONDS PROGRAM [ARGS...]\n", argv[0]);
  return 2;
}
