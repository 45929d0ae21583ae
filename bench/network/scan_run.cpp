// Runs a whole Internet test the way the tab does and prints what it measured, one figure a line,
// for scan_under_load.sh. Before the full runs it measures the latency probe and the DNS
// benchmark once on their own, on the idle link, as the reference the full runs should match.
//
//   network_scan_run ROUNDS [DEADLINE_S]
//
// Lines: "<phase> dns <provider> <median ms> <failed share>", "<phase> best <provider>",
// "<phase> suggestion <text>", "<phase> connect <host> <median ms> <loss>", "<phase> speed
// <download B/s> <upload B/s>", "<phase> error <text>", "<phase> elapsed <seconds>"; phase is
// "idle" or "scanN". With DEADLINE_S the runs get that deadline instead of the tab's 180 s, and
// the idle phase is left out.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "network/dns.h"
#include "network/dns_servers.h"
#include "network/latency.h"
#include "network/scan.h"

namespace {

using namespace pelloran;
using namespace std::chrono_literals;

void printLatency(const std::string& phase, const network::LatencyResult& r) {
  for (const auto& a : r.Anchors)
    std::printf("%s connect %s %.3f %.2f\n", phase.c_str(), a.Host.c_str(), a.MedianMS, a.Loss);
}

void printDNS(const std::string& phase, const network::DNSResult& r) {
  const auto line = [&](const std::string& name, const network::DNSCandidate& c) {
    std::printf("%s dns %s %.3f %.2f\n", phase.c_str(), name.c_str(), c.MedianMS, c.FailedPct);
  };
  if (!r.Current.Servers.empty()) line("Current", r.Current);
  for (const auto& c : r.Candidates) line(c.Provider, c);
  std::printf("%s best %s\n", phase.c_str(), r.Best.empty() ? "-" : r.Best.c_str());
  if (!r.SuggestedFix.empty())
    std::printf("%s suggestion %s\n", phase.c_str(), r.SuggestedFix.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc >= 2 ? std::atoi(argv[1]) : 0;
  const int deadline = argc == 3 ? std::atoi(argv[2]) : 0;
  if (rounds <= 0 || argc > 3 || (argc == 3 && deadline <= 0)) {
    std::fprintf(stderr, "usage: %s ROUNDS [DEADLINE_S]\n", argv[0]);
    return 2;
  }
  if (deadline == 0) {
    const auto idle = core::Context::background();
    printLatency("idle", *network::MeasureLatency(idle).first);
    printDNS("idle", *network::MeasureDNS(idle, network::CurrentResolvers(idle)).first);
  }
  for (int i = 1; i <= rounds; ++i) {
    const auto start = core::Clock::now();
    auto [ctx, cancel] = core::withTimeout(core::Context::background(),
                                           deadline > 0 ? std::chrono::seconds(deadline) : 180s);
    const auto r = network::Scan(ctx);
    const std::chrono::duration<double> took = core::Clock::now() - start;
    const std::string phase = "scan" + std::to_string(i);
    if (r->Latency) printLatency(phase, *r->Latency);
    if (r->DNS) printDNS(phase, *r->DNS);
    std::printf("%s speed %llu %llu\n", phase.c_str(),
                static_cast<unsigned long long>(r->Speed ? r->Speed->DownloadBPS : 0),
                static_cast<unsigned long long>(r->Speed ? r->Speed->UploadBPS : 0));
    for (const auto& e : r->Errors) std::printf("%s error %s\n", phase.c_str(), e.c_str());
    std::printf("%s elapsed %.1f\n", phase.c_str(), took.count());
    std::fflush(stdout);
  }
  return 0;
}
