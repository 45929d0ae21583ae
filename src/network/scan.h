// One Internet test run: three checks at once (latency probe, DNS benchmark of the machine's
// resolvers, per-process sample), then the download leg alone, then the upload leg alone,
// gathered into a Result with one labelled error per failed check.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/error.h"
#include "network/bandwidth.h"
#include "network/dns.h"
#include "network/http_client.h"
#include "network/latency.h"
#include "network/speedtest.h"

namespace pelloran::network {

// Each throughput leg gets this much from its own start, inside the caller's deadline.
inline constexpr std::chrono::seconds kLegContextTimeout{90};

inline constexpr const char* kLabelDownload = "speed download";
inline constexpr const char* kLabelLatency = "latency";
inline constexpr const char* kLabelDNS = "dns";
inline constexpr const char* kLabelBandwidth = "bandwidth";
inline constexpr const char* kLabelUpload = "speed upload";

// A wall-clock time with the monotonic reading taken at the same moment.
struct Timestamp {
  std::chrono::system_clock::time_point wall;
  core::Clock::time_point mono;
  static Timestamp now() { return {std::chrono::system_clock::now(), core::Clock::now()}; }
};

struct SpeedResult {
  std::uint64_t DownloadBPS = 0;  // bytes per second; 0 when the leg failed
  std::uint64_t UploadBPS = 0;
  std::chrono::nanoseconds Sampled{0};  // from StartedAt to the end of the upload leg
  std::string Endpoint;                 // the base both legs built their addresses from
};

struct Result {
  std::shared_ptr<SpeedResult> Speed;
  std::shared_ptr<LatencyResult> Latency;
  std::shared_ptr<DNSResult> DNS;
  std::shared_ptr<BandwidthResult> Bandwidth;  // absent when the sample failed
  Timestamp StartedAt;
  Timestamp FinishedAt;
  // One per failed check; the legs' entries come after the others, "speed upload" last.
  std::vector<std::string> Errors;

  // Appends err's message. Takes no lock: callers hold the run's mutex.
  void AppendError(const core::Error& err) { Errors.push_back(err.message); }
};

// A failed check's error under its label: "label: message".
struct labelledErr : core::Error {
  std::string label;
  core::Error err;
  labelledErr(std::string l, core::Error e)
      : core::Error{l + ": " + e.message}, label(std::move(l)), err(std::move(e)) {}
};

std::optional<labelledErr> wrap(const std::string& label, const core::Failure& err);

// Never fails; every worker it started has ended when it returns.
std::shared_ptr<Result> Scan(const core::Context& ctx);

// The checks a run calls, so a run can be assembled from other parts.
struct ScanChecks {
  std::string endpoint;
  std::function<std::unique_ptr<HttpClient>()> newClient;
  std::function<LegResult(const core::Context&, HttpClient&)> download;
  std::function<LegResult(const core::Context&, HttpClient&)> upload;
  std::function<std::pair<std::shared_ptr<LatencyResult>, core::Failure>(const core::Context&)>
      latency;
  std::function<std::vector<std::string>(const core::Context&)> resolvers;
  std::function<std::pair<std::shared_ptr<DNSResult>, core::Failure>(
      const core::Context&, const std::vector<std::string>&)>
      dns;
  std::function<BandwidthOutcome(const core::Context&)> bandwidth;
};

// The program's own checks.
ScanChecks defaultScanChecks();

namespace detail {
std::shared_ptr<Result> scanWith(const core::Context& ctx, const ScanChecks& checks);
}  // namespace detail

}  // namespace pelloran::network
