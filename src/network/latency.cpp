/*
 * Times TCP connects to each anchor-table endpoint on its own thread, kLatencyAttempts tries
 * apiece. probeAnchor turns successes into millisecond samples and failures into a count, and
 * summariseAnchor reduces them per endpoint. MeasureLatency gathers the anchors under a mutex in
 * finishing order. Once every thread has joined, summariseLatency orders the anchors and derives
 * the overall median and jitter.
 */
#include "network/latency.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>

#include "core/net.h"

namespace pelloran::network {

using core::Clock;
using core::Context;

const std::vector<LatencyEndpoint> latencyAnchorTable = {
    {"1.1.1.1", 443},
    {"8.8.8.8", 443},
    {"9.9.9.9", 443},
    {"kestova.com", 443},
    {"www.cloudflare.com", 443},
};

// Sorts a copy so the caller's order is kept; {3, 1, 2, 10} sorts to {1, 2, 3, 10} and gives (2 +
// 3) / 2 = 2.5.
double median(const std::vector<double>& values) {
  if (values.empty()) return 0;
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  if (n % 2 == 1) return sorted[n / 2];
  return (sorted[n / 2 - 1] + sorted[n / 2]) * 0.5;
}

// For {10, 12, 30} the median is 12, the deviations are {2, 0, 18}, and the result is 2.
double medianAbsoluteDeviation(const std::vector<double>& values) {
  if (values.empty()) return 0;
  const double m = median(values);
  std::vector<double> deviations;
  deviations.reserve(values.size());
  for (const double v : values) deviations.push_back(std::fabs(v - m));
  return median(deviations);
}

LatencyAnchor summariseAnchor(const std::string& host, std::int64_t port,
                              std::vector<double> samples, int failures) {
  LatencyAnchor a;
  a.Host = host;
  a.Port = port;
  // Each attempt adds either a sample or a failure, so one failure in five gives 0.2.
  a.Loss = static_cast<double>(failures) / kLatencyAttempts;
  // When every attempt failed, min, median and max stay 0, which summariseLatency reads as no
  // measurement.
  if (!samples.empty()) {
    std::sort(samples.begin(), samples.end());
    a.MinMS = samples.front();
    a.MaxMS = samples.back();
    a.MedianMS = median(samples);
  }
  return a;
}

void summariseLatency(LatencyResult& result) {
  std::sort(result.Anchors.begin(), result.Anchors.end(),
            [](const LatencyAnchor& x, const LatencyAnchor& y) { return x.Host < y.Host; });
  std::vector<double> medians;
  // Anchors that kept a median of 0 are left out; if none remain, both overall figures are 0.
  for (const LatencyAnchor& a : result.Anchors)
    if (a.MedianMS > 0) medians.push_back(a.MedianMS);
  result.MedianMS = median(medians);
  result.JitterMS = medianAbsoluteDeviation(medians);
}

LatencyAnchor probeAnchor(const Context& ctx, const std::string& host, std::int64_t port) {
  std::vector<double> samples;
  int failures = 0;
  for (int i = 0; i < kLatencyAttempts; ++i) {
    const auto start = Clock::now();
    // A host name is resolved on every attempt, inside the timeout, so look-up time counts.
    core::Dialed d = core::tcpConnect(ctx, host, static_cast<int>(port), kLatencyConnectTimeout);
    if (d.err) {
      ++failures;
    } else {
      // Read before the socket is closed, so closing is not timed; 12,345,678 ns becomes 12.345678
      // ms.
      const auto elapsed = Clock::now() - start;
      d.socket.close();
      samples.push_back(static_cast<double>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
                        1e6);
    }
    // The pauses are kept even after cancellation, so attempts stay evenly spaced.
    if (i + 1 < kLatencyAttempts) std::this_thread::sleep_for(kLatencyPause);
  }
  return summariseAnchor(host, port, std::move(samples), failures);
}

std::pair<std::shared_ptr<LatencyResult>, core::Failure> MeasureLatency(const Context& ctx) {
  auto result = std::make_shared<LatencyResult>();
  std::mutex mu;
  std::vector<std::thread> workers;
  workers.reserve(latencyAnchorTable.size());
  for (const LatencyEndpoint& row : latencyAnchorTable) {
    workers.emplace_back([&ctx, &mu, &result, row] {
      LatencyAnchor a = probeAnchor(ctx, row.Host, row.Port);
      std::lock_guard<std::mutex> g(mu);
      result->Anchors.push_back(std::move(a));
    });
  }
  // Workers append to result and hold references to mu and ctx, so all must end before sorting and
  // returning.
  for (std::thread& w : workers) w.join();
  summariseLatency(*result);
  return {result, std::nullopt};
}

}  // namespace pelloran::network
