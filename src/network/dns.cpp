/*
 * Measures how fast DNS resolver sets answer, the machine's own and a fixed table of public
 * services, then names the fastest and may write an advice sentence. MeasureDNS starts one thread
 * per set, and each thread runs benchmarkDNS. benchmarkDNS makes five timed queries through
 * timeOneDNSQuery, rotating over the set's servers and the query names. The threads share only the
 * mutex-guarded ID generator, and each writes its own slot. After every thread joins,
 * pickBestProvider and suggestionFor read the medians.
 */
#include "network/dns.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <random>
#include <thread>

#include "core/dns_wire.h"
#include "core/net.h"
#include "network/latency.h"

namespace pelloran::network {

using core::Clock;
using core::Context;

// Rows start with no timing, and their order becomes the order of Candidates, which decides ties.
const std::vector<DNSCandidate> dnsProviderTable = {
    {"Cloudflare", {"1.1.1.1", "1.0.0.1"}, 0, 0},
    {"Google", {"8.8.8.8", "8.8.4.4"}, 0, 0},
    {"Quad9", {"9.9.9.9", "149.112.112.112"}, 0, 0},
    {"OpenDNS", {"208.67.222.222", "208.67.220.220"}, 0, 0},
    {"AdGuard", {"94.140.14.14", "94.140.15.15"}, 0, 0},
};

// With five names and five queries per set, query i asks name i % 5, so each set looks up every
// name once.
const std::vector<std::string> dnsQueryNames = {
    "www.google.com.", "www.cloudflare.com.", "www.microsoft.com.",
    "www.apple.com.",  "www.wikipedia.org.",
};

namespace {

constexpr const char* kCurrentPrefix = "Current (";
// %.0f rounds an exact half to even, as the sentence should.
constexpr const char* kSuggestionFormat =
    "Your current DNS takes about %.0f ms to look up a website; %s averages %.0f ms \u2014 about "
    "%.0f%% faster. Sites would feel snappier on %s.";

// Message IDs only need to differ between queries, not resist guessing; the workers share it.
std::uint32_t nextRandom() {
  static std::mutex mu;
  static std::mt19937 gen{std::random_device{}()};
  std::lock_guard<std::mutex> g(mu);
  return static_cast<std::uint32_t>(gen());
}

double toMS(Clock::duration d) {
  // Counting in nanoseconds keeps the fraction: 12,345,678 ns gives 12.345678 ms.
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1e6;
}

struct Job {
  DNSCandidate candidate;
  bool isCurrent = false;
};

struct Entry {
  std::string provider;
  double ms = 0;
};

}  // namespace

std::pair<double, core::Failure> timeOneDNSQuery(const Context& ctx, const std::string& server,
                                                 const std::string& name) {
  // A context that has already ended is reported as a dial failure before any socket is opened.
  auto [query, release] = core::withTimeout(ctx, kDNSQueryTimeout);
  if (auto e = query.err()) {
    return {0, e->wrapped("dial udp " + core::joinHostPort(server, kDNSPort))};
  }
  core::Dialed d = core::udpConnect(server, kDNSPort);
  if (d.err) return {0, d.err};
  const Clock::time_point deadline = *query.deadline();

  // A DNS message ID is 16 bits, so only the low half of the random word is used.
  const auto id = static_cast<std::uint16_t>(nextRandom() & 0xffff);
  const std::string msg = core::buildDNSQuery(id, name);

  // Timing starts before the send, so the figure covers the whole exchange.
  const auto start = Clock::now();
  if (auto e = core::sendAll(d.socket, msg)) return {0, e};
  // A datagram that does not answer our question (stray, late, spoofed or cut short) is passed
  // over: the real answer may still come before the deadline.
  char buf[kDNSReceiveBuffer];
  for (;;) {
    const core::Received r = core::recvWithDeadline(query, d.socket, buf, sizeof buf, deadline);
    // Read before the reply is checked, so parsing is not timed; a skipped datagram does not
    // restart the clock.
    const auto elapsed = Clock::now() - start;
    if (r.err) return {0, r.err};
    const std::string_view reply(buf, r.size);
    if (!core::isDNSResponseTo(msg, reply)) continue;
    // An answer that carries an error code counts as a failure, not a sample.
    if (auto e = core::checkDNSRcode(reply)) return {0, e};
    return {toMS(elapsed), std::nullopt};
  }
}

DNSCandidate benchmarkDNS(const Context& ctx, DNSCandidate candidate) {
  if (candidate.Servers.empty()) return candidate;
  std::vector<double> samples;
  int failures = 0;
  const size_t n = candidate.Servers.size();
  for (int i = 0; i < kDNSQueriesPerSet; ++i) {
    // Servers rotate: with two servers, queries 0, 2 and 4 go to the first and 1 and 3 to the
    // second.
    const std::string& server = candidate.Servers[static_cast<size_t>(i) % n];
    const std::string& name = dnsQueryNames[static_cast<size_t>(i) % dnsQueryNames.size()];
    auto [ms, err] = timeOneDNSQuery(ctx, server, name);
    if (err)
      ++failures;
    else
      samples.push_back(ms);
    // Kept after cancellation too: every set makes its five attempts at the same spacing.
    if (i + 1 < kDNSQueriesPerSet) std::this_thread::sleep_for(kDNSQueryPause);
  }
  // Two failures of five give 0.4.
  candidate.FailedPct = static_cast<double>(failures) / kDNSQueriesPerSet;
  // With nothing answered, MedianMS keeps its incoming value, which is 0 for every set MeasureDNS
  // builds.
  if (!samples.empty()) candidate.MedianMS = median(samples);
  return candidate;
}

std::string pickBestProvider(const DNSResult& r) {
  std::vector<Entry> entries;
  if (r.Current.MedianMS > 0) entries.push_back({r.Current.Provider, r.Current.MedianMS});
  for (const DNSCandidate& c : r.Candidates)
    if (c.MedianMS > 0) entries.push_back({c.Provider, c.MedianMS});
  if (entries.empty()) return "";
  // Stable: on equal times the current set, then the earlier table row, wins.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.ms < b.ms; });
  return entries.front().provider;
}

const DNSCandidate* bestNonCurrent(const DNSResult& r) {
  const DNSCandidate* best = nullptr;
  for (const DNSCandidate& c : r.Candidates)
    if (c.MedianMS > 0 && (!best || c.MedianMS < best->MedianMS)) best = &c;
  return best;
}

std::string suggestionFor(const DNSResult& r) {
  // A positive current median also keeps the percentage below from dividing by zero.
  if (r.Current.Provider.empty() || r.Current.MedianMS <= 0) return "";
  const DNSCandidate* winner = bestNonCurrent(r);
  if (!winner) return "";
  const double c = r.Current.MedianMS;
  const double b = winner->MedianMS;
  // An exact 5 ms gain gives no advice. With current at 40 ms and best at 30 ms, the gain is 10 >
  // 5 and p = 10 / 40 * 100 = 25.
  if (!(c - b > kDNSSuggestionThresholdMS)) return "";
  const double p = (c - b) / c * 100;
  const char* provider = winner->Provider.c_str();
  // Public provider names are short, so the sentence always fits.
  char out[512];
  std::snprintf(out, sizeof out, kSuggestionFormat, c, provider, b, p, provider);
  return out;
}

std::pair<std::shared_ptr<DNSResult>, core::Failure> MeasureDNS(
    const Context& ctx, const std::vector<std::string>& currentResolvers) {
  auto result = std::make_shared<DNSResult>();
  std::vector<Job> jobs;
  if (!currentResolvers.empty()) {
    DNSCandidate current;
    // Current is pushed first, so it is job 0 whenever resolvers were given.
    current.Provider = kCurrentPrefix + currentResolvers.front() + ")";
    current.Servers = currentResolvers;
    jobs.push_back({std::move(current), true});
  }
  for (const DNSCandidate& row : dnsProviderTable) jobs.push_back({row, false});

  // Each worker writes only its own slot; joining orders those writes before the read below.
  std::vector<DNSCandidate> slots(jobs.size());
  std::vector<std::thread> workers;
  workers.reserve(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The candidate is copied into the lambda, and ctx and slots are taken by reference; both
    // outlive the threads because every thread is joined below.
    workers.emplace_back([&ctx, &slots, candidate = jobs[i].candidate, i] {
      slots[i] = benchmarkDNS(ctx, candidate);
    });
  }
  // Answer waits are capped at 800 ms for each of five queries, with four 50 ms pauses between
  // them, about 4.2 s per set; sets run in parallel.
  for (std::thread& w : workers) w.join();

  // Slots follow job order, so Candidates keep the table's order.
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].isCurrent)
      result->Current = std::move(slots[i]);
    else
      result->Candidates.push_back(std::move(slots[i]));
  }
  result->Best = pickBestProvider(*result);
  result->SuggestedFix = suggestionFor(*result);
  return {result, std::nullopt};
}

}  // namespace pelloran::network
