// Measures the two timers of the Internet check against references on a sealed loopback:
//   dns <delay-ms> <count>  timeOneDNSQuery against a responder that holds each answer for the
//                           delay, beside the responder's actual hold and dig's query time
//   tcp <rounds>            probeAnchor's connect times against the kernel's handshake round trip
//                           (tcpi_rtt of the accepted side of the same connections)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/command.h"
#include "core/text.h"
#include "network/dns.h"
#include "network/fixtures.h"
#include "network/latency.h"
#include "support/listeners.h"

namespace {

using namespace std::chrono_literals;
using pelloran::core::Clock;
using pelloran::core::Context;
using pelloran::network::median;

// Goes through whole nanoseconds so the result keeps fractions of a millisecond: 1,500,000 ns
// gives 1.5.
double ms(Clock::duration d) {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1e6;
}

// Takes the vector by value and sorts the copy, then picks the nearest rank by rounding: with 10
// values, q = 0.9 gives index 0.9 × 9 + 0.5 = 8.6, truncated to 8, and q = 0.1 gives index 1. An
// empty vector gives 0.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

void report(const char* what, const std::vector<double>& v) {
  std::printf("  %-34s n=%-4zu median %8.3f  p10 %8.3f  p90 %8.3f  (ms)\n", what, v.size(),
              median(v), quantile(v, 0.1), quantile(v, 0.9));
}

// dig prints whole milliseconds: ";; Query time: 10 msec".
std::vector<double> digTimes(const std::string& server, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    // One try with a 2 s timeout per query; a run whose output has no query-time line adds
    // nothing, so the result can hold fewer than `count` values.
    auto r = pelloran::core::runCommand(
        Context::background(), "dig",
        {"@" + server, "www.google.com", "A", "+tries=1", "+time=2", "+noedns", "+nocookie"}, {});
    for (const auto& line : pelloran::core::split(r.output, '\n')) {
      const auto at = line.find("Query time: ");
      if (at == std::string::npos) continue;
      // Skips the 12 characters of "Query time: "; atof stops at " msec", leaving the whole
      // milliseconds.
      out.push_back(std::atof(std::string(line.substr(at + 12)).c_str()));
    }
    // The same 20 ms pause between queries as the timings of timeOneDNSQuery.
    std::this_thread::sleep_for(20ms);
  }
  return out;
}

int runDNS(int delayMs, int count) {
  const std::string server = "127.0.0.1";
  pelloran::testing::DNSResponder responder(server, pelloran::testing::DNSResponder::Mode::Answer,
                                            std::chrono::milliseconds(delayMs));
  std::vector<double> ours;
  for (int i = 0; i < count; ++i) {
    auto [t, err] = pelloran::network::timeOneDNSQuery(Context::background(), server,
                                                       pelloran::network::dnsQueryNames[0]);
    // A failed query is left out, so `ours` can be shorter than the responder's list of holds.
    if (!err) ours.push_back(t);
    std::this_thread::sleep_for(20ms);
  }
  std::vector<double> holds;
  for (auto h : responder.holds()) holds.push_back(ms(h));
  std::vector<double> over;
  // Pairs the i-th timing with the i-th hold, up to the shorter of the two lists.
  for (size_t i = 0; i < ours.size() && i < holds.size(); ++i) over.push_back(ours[i] - holds[i]);
  const std::vector<double> dig = digTimes(server, count);

  std::printf("DNS, responder delay %d ms\n", delayMs);
  report("timeOneDNSQuery", ours);
  // Only as many holds as there are timings, so both rows describe the same queries.
  report("responder's actual hold",
         std::vector<double>(holds.begin(), holds.begin() + static_cast<long>(ours.size())));
  report("timeOneDNSQuery - hold (same query)", over);
  report("dig query time (whole ms)", dig);
  // The "+" flag prints the sign, showing whether the timer reads above or below the configured
  // delay.
  std::printf("  timeOneDNSQuery median - configured delay: %+.3f ms\n", median(ours) - delayMs);
  std::printf("  timeOneDNSQuery median - dig median:       %+.3f ms\n",
              median(ours) - median(dig));
  return 0;
}

// Accepts connections and keeps the kernel's handshake round trip of each.
class RttListener {
 public:
  // Binds loopback port 0 so the kernel picks a free port, which getsockname then reads back; a
  // failed bind or listen aborts the program.
  RttListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 64) != 0)
      std::abort();
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, once the socket listens and `port_` is set.
    thread_ = std::thread([this] { serve(); });
  }
  ~RttListener() {
    // serve notices the flag within one 20 ms poll timeout, and the join waits for it.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  int port() const { return port_; }
  // Returns a copy taken under the lock, since serve appends from its own thread.
  std::vector<double> rtts() {
    std::lock_guard<std::mutex> g(mu_);
    return rtts_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      // The short timeout lets the loop check `stop_` even when no connection arrives.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) continue;
      tcp_info info{};
      socklen_t len = sizeof info;
      // Read on the accepted side; tcpi_rtt is in microseconds, so 45 µs is kept as 0.045 ms.
      getsockopt(c, IPPROTO_TCP, TCP_INFO, &info, &len);
      ::close(c);
      std::lock_guard<std::mutex> g(mu_);
      rtts_.push_back(info.tcpi_rtt / 1000.0);
    }
  }
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<double> rtts_;
  std::thread thread_;
};

int runTCP(int rounds) {
  RttListener l;
  std::vector<double> probeMedians, kernelMedians, over;
  for (int i = 0; i < rounds; ++i) {
    // Counts the round trips already kept, so this call's connections are the ones after them.
    const size_t before = l.rtts().size();
    const auto a = pelloran::network::probeAnchor(Context::background(), "127.0.0.1", l.port());
    // Each probeAnchor call opens kLatencyAttempts connections; waits until the listener has
    // accepted and measured all of them.
    while (l.rtts().size() < before + pelloran::network::kLatencyAttempts)
      std::this_thread::sleep_for(1ms);
    const auto all = l.rtts();
    const std::vector<double> mine(all.begin() + static_cast<long>(before), all.end());
    probeMedians.push_back(a.MedianMS);
    kernelMedians.push_back(median(mine));
    over.push_back(a.MedianMS - median(mine));
  }
  std::printf("TCP connect, 127.0.0.1, %d probeAnchor calls of %d attempts\n", rounds,
              pelloran::network::kLatencyAttempts);
  report("probeAnchor MedianMS", probeMedians);
  report("kernel tcpi_rtt (same connections)", kernelMedians);
  report("probeAnchor - kernel (per call)", over);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 unless the only routes are loopback ones.
  if (!pelloran::testing::onlyLoopbackRoutes()) {
    std::fprintf(stderr, "run inside a sealed namespace (scripts/sandbox-run)\n");
    return 2;
  }
  const std::string mode = argc > 1 ? argv[1] : "";
  // Each mode needs exactly its own argument count; anything else prints the usage and returns 2.
  if (mode == "dns" && argc == 4) return runDNS(std::atoi(argv[2]), std::atoi(argv[3]));
  if (mode == "tcp" && argc == 3) return runTCP(std::atoi(argv[2]));
  std::fprintf(stderr, "usage: %s dns <delay-ms> <count> | tcp <rounds>\n", argv[0]);
  return 2;
}
