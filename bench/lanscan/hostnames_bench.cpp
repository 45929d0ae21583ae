// The host-name step and the final sort of a device scan on large neighbour tables.
//
// HostnameStep: N devices whose look-ups never answer within the step's budget (a resolver that
// stays silent), except six prompt ones spread over the list (first, ¼, ½, ¾, 93 % and last).
// The system's look-up is injected. Reported per run: the step's own time (reference: its
// one-second budget) and how many of the six prompt names reached the list, with the positions
// missed. After each run the silent look-ups are let go and waited for, so runs do not pile up
// threads.
//   /system: the six names come from the system's look-up; no DNS server, nothing is sent.
//   /dns: the system's look-up is silent for every device, and a DNS server on loopback (in
//   this process) answers the six PTR questions at once and never the others.
//
// DedupeAndSort: the scan's last step on N distinct devices in random order.
//
//   build/default/bench/lanscan/lanscan_hostnames_bench --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/dns_wire.h"
#include "lanscan/lanscan.h"
#include "lanscan/reverse_dns.h"
#include "lanscan/scan.h"
#include "support/dns_messages.h"
#include "support/fake_dns_server.h"

namespace {

using namespace std::chrono_literals;
namespace lanscan = pelloran::lanscan;
namespace core = pelloran::core;

std::string addressOf(size_t i) {
  return "10." + std::to_string((i >> 16) & 0xFF) + "." + std::to_string((i >> 8) & 0xFF) + "." +
         std::to_string(i & 0xFF);
}

// The silent look-ups wait here until the run is over; shared, as abandoned look-ups outlive it.
struct Silence {
  std::mutex mu;
  std::condition_variable cv;
  bool over = false;
  int inFlight = 0;
  int entered = 0;  // silent look-ups started

  void enter() {
    std::unique_lock<std::mutex> l(mu);
    ++inFlight;
    ++entered;
    cv.wait(l, [&] { return over; });
  }
  void leave() {
    {
      std::lock_guard<std::mutex> g(mu);
      --inFlight;
    }
    cv.notify_all();
  }
  void endAndDrain() {
    std::unique_lock<std::mutex> l(mu);
    over = true;
    cv.notify_all();
    cv.wait(l, [&] { return inFlight == 0; });
  }
};

// The six prompt names by question name, answered at once; every other question unanswered.
pelloran::testing::FakeDNSServer::Handler promptAnswers(const std::vector<std::string>& ips) {
  std::set<std::string> prompt;
  for (const std::string& ip : ips) prompt.insert(lanscan::ptrQuestionName(ip));
  return [prompt](const std::string& q) {
    size_t end = 0;
    const std::string name = core::readDNSName(q, core::kDNSHeaderSize, end);
    std::vector<pelloran::testing::FakeDNSServer::Reply> out;
    if (prompt.count(name) != 0)
      out.push_back({pelloran::testing::responseTo(q, {{"@", core::kDNSTypePTR, "host-" + name}})});
    return out;
  };
}

void BM_HostnameStep(benchmark::State& state, bool viaDNS) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::vector<size_t> prompt = {0, n / 4, n / 2, 3 * n / 4, n * 93 / 100, n - 1};
  std::vector<std::string> promptIPs;
  for (size_t p : prompt) promptIPs.push_back(addressOf(p));
  std::unique_ptr<pelloran::testing::FakeDNSServer> server;
  std::vector<core::Peer> servers;
  if (viaDNS) {
    server = std::make_unique<pelloran::testing::FakeDNSServer>(promptAnswers(promptIPs));
    servers.push_back(server->peer());
  }
  double found = 0, runs = 0, started = 0;
  std::string missed;
  for (auto _ : state) {
    std::vector<lanscan::Device> list(n);
    for (size_t i = 0; i < n; ++i) list[i].IP = addressOf(i);
    auto silence = std::make_shared<Silence>();
    const lanscan::ReverseLookup lookup = [silence, promptIPs, viaDNS](const core::Context&,
                                                                       const std::string& ip) {
      if (!viaDNS && std::find(promptIPs.begin(), promptIPs.end(), ip) != promptIPs.end())
        return std::vector<std::string>{"host-" + ip + ".lan."};
      silence->enter();
      silence->leave();
      return std::vector<std::string>{};
    };

    const auto start = core::Clock::now();
    {
      auto [ctx, cancel] = core::withTimeout(core::Context::background(), lanscan::kHostnameBudget);
      lanscan::annotateHostnames(ctx, list, lookup, servers);
    }
    state.SetIterationTime(std::chrono::duration<double>(core::Clock::now() - start).count());

    missed.clear();
    for (size_t p : prompt) {
      if (!list[p].Hostname.empty()) {
        ++found;
      } else {
        missed += (missed.empty() ? "" : ",") + std::to_string(p);
      }
    }
    ++runs;
    {
      std::lock_guard<std::mutex> g(silence->mu);
      started += silence->entered;
    }
    silence->endAndDrain();
  }
  state.counters["prompt"] = static_cast<double>(prompt.size());
  state.counters["found"] = found / runs;
  state.counters["silent_started"] = started / runs;
  state.counters["budget_ms"] =
      std::chrono::duration<double, std::milli>(lanscan::kHostnameBudget).count();
  state.SetLabel(missed.empty() ? "all prompt names found" : "last run missed " + missed);
}
void hostnameStepRuns(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK_CAPTURE(BM_HostnameStep, system, false)->Apply(hostnameStepRuns);
BENCHMARK_CAPTURE(BM_HostnameStep, dns, true)->Apply(hostnameStepRuns);

void BM_DedupeAndSort(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<lanscan::Device> list(n);
  for (size_t i = 0; i < n; ++i) {
    list[i].IP = addressOf(i);
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:00:00:%02zx:%02zx:%02zx", (i >> 16) & 0xFF, (i >> 8) & 0xFF,
                  i & 0xFF);
    list[i].MAC = mac;
  }
  std::shuffle(list.begin(), list.end(), std::mt19937(7));
  for (auto _ : state) benchmark::DoNotOptimize(lanscan::dedupeAndSort(list));
  state.counters["per_device"] =
      benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_DedupeAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
