// One gateway probe, or one command under a deadline, then its elapsed time and this process's
// peak resident set: what a command that prints without end costs the caller.
//
//   wifi_endless_output probe [STANDIN_DIR]
//   wifi_endless_output command SECONDS PROGRAM [ARGS...]
//
// endless_output.sh runs it with stand-in commands in a sealed namespace; endless_output_wine.sh
// builds it for Windows and runs it under Wine.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/command.h"
#include "endless_platform.h"
#include "wifi/gateway.h"

namespace {

using namespace pelloran;

double msSince(core::Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(core::Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const auto start = core::Clock::now();
  if (mode == "probe") {
    if (argc > 2) bench::useStandinCommands(argv[2]);
    const wifi::GatewayResult g = wifi::gatewayProbe(core::Context::background());
    const double ms = msSince(start);
    std::printf(
        "probe    elapsed %7.0f ms (budget %lld ms)  peak memory %7ld KiB  gateway %s "
        "%lld ms %lld%%\n",
        ms, static_cast<long long>(wifi::kGatewayBudget.count() * 1000), bench::peakMemoryKiB(),
        g.ip.c_str(), static_cast<long long>(g.pingMs), static_cast<long long>(g.lossPct));
    return 0;
  }
  if (mode == "command" && argc > 3) {
    const auto limit = std::chrono::seconds(std::atoi(argv[2]));
    auto [ctx, cancel] = core::withTimeout(core::Context::background(), limit);
    const std::vector<std::string> args(argv + 4, argv + argc);
    const core::CommandResult r = core::runCommand(ctx, argv[3], args, {.mergeStderr = true});
    const double ms = msSince(start);
    std::string name = argv[3];
    name = name.substr(name.find_last_of("/\\") + 1);
    std::printf(
        "%-8s elapsed %7.0f ms (deadline %lld ms)  peak memory %7ld KiB  kept %llu bytes  %s\n",
        name.c_str(), ms, static_cast<long long>(limit.count() * 1000), bench::peakMemoryKiB(),
        static_cast<unsigned long long>(r.output.size()), r.err ? r.err->message.c_str() : "ok");
    return 0;
  }
  std::fprintf(stderr, "usage: %s probe [STANDIN_DIR] | command SECONDS PROGRAM [ARGS...]\n",
               argv[0]);
  return 2;
}
