// One device scan the way the Devices tab runs it (4 s deadline), for hostnames_sealed.sh: prints
// the scan's length, the number of devices and each device that got a host name.
//
//   lanscan_scan_run
//
// Lines: "elapsed <seconds>", "devices <count>", "threads <count>" (alive when the scan
// returned, abandoned look-ups included), "named <ip> <hostname>".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "lanscan/lanscan.h"

int main() {
  using namespace std::chrono_literals;
  namespace core = pelloran::core;
  const auto start = core::Clock::now();
  auto [ctx, cancel] = core::withTimeout(core::Context::background(), 4s);
  const auto list = pelloran::lanscan::Scan(ctx);
  const std::chrono::duration<double> took = core::Clock::now() - start;
  std::printf("elapsed %.3f\ndevices %zu\n", took.count(), list.size());
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) std::printf("threads %s\n", line.substr(8).c_str());
  for (const auto& d : list)
    if (!d.Hostname.empty()) std::printf("named %s %s\n", d.IP.c_str(), d.Hostname.c_str());
  std::fflush(stdout);
  // Look-ups still waiting on the silent resolver are abandoned with the process.
  std::_Exit(0);
}
