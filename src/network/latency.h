// TCP connect times to a few well-known endpoints, five attempts each, probed in parallel.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::network {

inline constexpr int kLatencyAttempts = 5;
inline constexpr std::chrono::milliseconds kLatencyPause{100};
// Bounds one attempt: resolving a host name and opening the connection.
inline constexpr std::chrono::milliseconds kLatencyConnectTimeout{1500};

// Times in milliseconds; 0 when no attempt succeeded.
struct LatencyAnchor {
  std::string Host;
  std::int64_t Port = 0;
  double MinMS = 0;
  double MedianMS = 0;
  double MaxMS = 0;
  double Loss = 0;  // failed attempts / 5
};

struct LatencyResult {
  std::vector<LatencyAnchor> Anchors;  // sorted by Host
  double MedianMS = 0;                 // median of the anchors' medians that are > 0
  double JitterMS = 0;                 // their median absolute deviation
};

struct LatencyEndpoint {
  std::string Host;
  std::int64_t Port = 0;
};

extern const std::vector<LatencyEndpoint> latencyAnchorTable;

// Never fails: the error is always absent and the result never null.
std::pair<std::shared_ptr<LatencyResult>, core::Failure> MeasureLatency(const core::Context& ctx);

LatencyAnchor probeAnchor(const core::Context& ctx, const std::string& host, std::int64_t port);
// The anchor for the given successful connect times (ms) and number of failed attempts.
LatencyAnchor summariseAnchor(const std::string& host, std::int64_t port,
                              std::vector<double> samples, int failures);
// Sorts the anchors by Host and sets the overall median and jitter from their medians.
void summariseLatency(LatencyResult& result);

// 0 for an empty list; the mean of the middle pair for an even count. `values` is not reordered.
double median(const std::vector<double>& values);
// median of |x - median(values)|, unscaled; 0 for an empty list.
double medianAbsoluteDeviation(const std::vector<double>& values);

}  // namespace pelloran::network
