// One device scan the way the Devices tab runs it (4 s deadline), for hostnames_sealed.sh and
// resolver_sealed.sh: prints the scan's length, the number of devices and each device that got
// a host name. With "ptr", only the PTR batch runs, over the ARP table's addresses, under the
// host-name step's budget: the names our own questions find, without the system's look-up.
//
//   lanscan_scan_run [ptr]
//
// Lines: "elapsed <seconds>", "hostnames <seconds>" (the host-name step alone, or the PTR batch,
// against its budget), "devices <count>", "sent <datagrams>" (with "ptr": the batch's questions),
// "threads <count>" (alive when the scan returned, abandoned look-ups included),
// "named <ip> <hostname>".
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "lanscan/helpers.h"
#include "lanscan/lanscan.h"
#include "lanscan/reverse_dns.h"
#include "lanscan/scan.h"
#include "lanscan/this_machine.h"

namespace {

namespace core = pelloran::core;
namespace lanscan = pelloran::lanscan;

lanscan::PTRBatchCounts counts;

std::vector<lanscan::Device> ptrOnly(std::chrono::duration<double>& step) {
  auto [ctx, cancel] = core::withTimeout(core::Context::background(), lanscan::kHostnameBudget);
  auto list = lanscan::readARPTableLinux(ctx);
  std::vector<std::string> ips;
  for (const auto& d : list) ips.push_back(d.IP);
  std::mutex mu;
  const auto from = core::Clock::now();
  lanscan::lookUpPTRs(
      ctx, lanscan::systemDNSServers(), ips,
      [&](size_t i, std::vector<std::string> names) {
        std::lock_guard<std::mutex> g(mu);
        list[i].Hostname = lanscan::hostnameFromAnswer(names);
      },
      &counts);
  step = core::Clock::now() - from;
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  const bool ptr = argc > 1 && std::string(argv[1]) == "ptr";
  const auto start = core::Clock::now();
  auto [ctx, cancel] = core::withTimeout(core::Context::background(), 4s);
  std::chrono::duration<double> step{};
  // The platform's scan, with its host-name step timed.
  const auto timed = [&step](const core::Context& c, std::vector<lanscan::Device>& devices) {
    const auto from = core::Clock::now();
    lanscan::annotateHostnames(c, devices, lanscan::reverseLookup, lanscan::systemDNSServers());
    step = core::Clock::now() - from;
  };
  const auto list = ptr ? ptrOnly(step)
                        : lanscan::scanWith(ctx, {lanscan::readARPTableLinux,
                                                  lanscan::localInterfaceIPs, timed,
                                                  lanscan::thisMachine});
  const std::chrono::duration<double> took = core::Clock::now() - start;
  std::printf("elapsed %.3f\nhostnames %.3f\ndevices %zu\n", took.count(), step.count(),
              list.size());
  if (ptr) std::printf("sent %zu\n", counts.sent);
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) std::printf("threads %s\n", line.substr(8).c_str());
  for (const auto& d : list)
    if (!d.Hostname.empty()) std::printf("named %s %s\n", d.IP.c_str(), d.Hostname.c_str());
  std::fflush(stdout);
  // Look-ups still waiting on the silent resolver are abandoned with the process.
  std::_Exit(0);
}
