// The PTR batch against hostile or absent servers on loopback (run it sealed: scripts/sandbox-run).
//
// Flood/<from>: 254 questions to a server that never answers them but floods the batch's port
// with stray datagrams (~1 M/s, from its own port or from another one) for 5 s. Reported: the
// batch's length; reference: its budget (1 s).
// NothingListening: 254 questions to a port where nothing listens. Reported: the batch's length;
// reference: its budget (1 s).
// CostlyReply: reading one hostile reply (a long alias owned by hundreds of records, pointing at
// itself); reference: reading a plain one-record answer.
//
//   scripts/sandbox-run build/default/bench/lanscan/lanscan_ptr_bench
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/dns_wire.h"
#include "core/net.h"
#include "lanscan/reverse_dns.h"
#include "support/dns_messages.h"

namespace {

using namespace std::chrono_literals;
namespace lanscan = pelloran::lanscan;
namespace core = pelloran::core;
namespace t = pelloran::testing;

constexpr auto kBudget = 1s;
constexpr size_t kNeighbours = 254;

std::vector<std::string> neighbours() {
  std::vector<std::string> ips;
  for (size_t i = 1; i <= kNeighbours; ++i) ips.push_back("10.0.0." + std::to_string(i));
  return ips;
}

core::Socket boundSocket() {
  core::Dialed d = core::udpBind("127.0.0.1", 0, 8 << 20);
  if (d.err) throw std::runtime_error(d.err->message);
  return std::move(d.socket);
}

// Runs the batch; its length in seconds.
double batchSeconds(const std::vector<core::Peer>& servers) {
  const auto ips = neighbours();
  const auto start = core::Clock::now();
  auto [ctx, cancel] = core::withTimeout(core::Context::background(), kBudget);
  lanscan::lookUpPTRs(ctx, servers, ips, [](size_t, std::vector<std::string>) {});
  return std::chrono::duration<double>(core::Clock::now() - start).count();
}

// Takes the questions and answers none; learns the batch's port from the first one.
core::Peer firstAsker(core::Socket& server, std::atomic<bool>& stop) {
  char buf[512];
  while (!stop) {
    core::waitIO(core::Context::background(), server, false, core::Clock::now() + 10ms);
    const core::Datagram d = core::recvFrom(server, buf, sizeof buf);
    if (d.status == core::IOStatus::Done) return d.from;
  }
  return {};
}

// Stray datagrams to `to` as fast as one thread sends them, until told to stop or the flood's
// length has passed.
void flood(const core::Socket& from, const core::Peer& to, std::atomic<bool>& stop) {
  const std::string junk(40, '\x5a');
  const auto until = core::Clock::now() + 5s;
  while (!stop && core::Clock::now() < until)
    for (int i = 0; i < 256; ++i) core::sendTo(from, to, junk);
}

constexpr int kFlooders = 6;

void BM_Flood(benchmark::State& state, bool fromServer) {
  double total = 0, runs = 0;
  for (auto _ : state) {
    core::Socket server = boundSocket(), other = boundSocket();
    const core::Peer peer{"127.0.0.1", core::localPort(server)};
    std::atomic<bool> stop{false};
    std::vector<std::thread> flooders;
    std::thread starter([&] {
      const core::Peer batch = firstAsker(server, stop);
      for (int k = 0; k < kFlooders && batch.port != 0; ++k)
        flooders.emplace_back([&, batch] { flood(fromServer ? server : other, batch, stop); });
    });
    const double s = batchSeconds({peer});
    stop = true;
    starter.join();
    for (auto& f : flooders) f.join();
    state.SetIterationTime(s);
    total += s;
    ++runs;
  }
  state.counters["budget_s"] = std::chrono::duration<double>(kBudget).count();
  state.counters["batch_s"] = total / runs;
}
BENCHMARK_CAPTURE(BM_Flood, from_server_port, true)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Flood, from_other_port, false)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_NothingListening(benchmark::State& state) {
  // A port that was free a moment ago: nothing listens there.
  const core::Peer peer{"127.0.0.1", core::localPort(boundSocket())};
  double total = 0, runs = 0;
  for (auto _ : state) {
    const double s = batchSeconds({peer});
    state.SetIterationTime(s);
    total += s;
    ++runs;
  }
  state.counters["budget_s"] = std::chrono::duration<double>(kBudget).count();
  state.counters["batch_s"] = total / runs;
}
BENCHMARK(BM_NothingListening)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReadReply(benchmark::State& state, bool costly) {
  const std::string q = core::buildDNSQuery(0x1234, "7.0.0.10.in-addr.arpa.", core::kDNSTypePTR);
  const std::string reply =
      costly ? t::selfAliasReply(q) : t::responseTo(q, {{"@", core::kDNSTypePTR, "nas.lan."}});
  for (auto _ : state) benchmark::DoNotOptimize(lanscan::readPTRReply(q, reply));
  state.counters["reply_bytes"] = static_cast<double>(reply.size());
}
BENCHMARK_CAPTURE(BM_ReadReply, plain, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadReply, costly, true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
