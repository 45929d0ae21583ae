/*
 * Runs one Internet test through a ScanChecks set, so the default checks can be swapped for
 * others. scanWith runs latency, DNS and per-process bandwidth on three threads and joins them. It
 * then runs the download and upload legs one after the other on a single HTTP client, each under
 * its own 90-second context. Results and labelled errors go into one Result guarded by one mutex.
 */
#include "network/scan.h"

#include <mutex>
#include <thread>

#include "network/dns_servers.h"

namespace pelloran::network {

// An absent failure yields no entry; otherwise the message becomes "label: message".
std::optional<labelledErr> wrap(const std::string& label, const core::Failure& err) {
  if (!err) return std::nullopt;
  return labelledErr(label, *err);
}

ScanChecks defaultScanChecks() {
  ScanChecks c;
  c.endpoint = std::string(kSpeedTestBase);
  c.newClient = [] { return newHttpClient(kRequestTimeout); };
  c.download = [](const core::Context& ctx, HttpClient& client) {
    return measureDownload(ctx, client);
  };
  c.upload = [](const core::Context& ctx, HttpClient& client) {
    return measureUpload(ctx, client);
  };
  c.latency = MeasureLatency;
  c.resolvers = CurrentResolvers;
  c.dns = MeasureDNS;
  c.bandwidth = MeasureBandwidth;
  return c;
}

std::shared_ptr<Result> Scan(const core::Context& ctx) {
  return detail::scanWith(ctx, defaultScanChecks());
}

namespace detail {

std::shared_ptr<Result> scanWith(const core::Context& ctx, const ScanChecks& checks) {
  auto result = std::make_shared<Result>();
  result->StartedAt = Timestamp::now();

  // Guards every write to *result and its SpeedResult; never held while a check runs.
  std::mutex mu;
  // One client serves both legs, so the upload runs on the client the download used.
  const std::unique_ptr<HttpClient> client = checks.newClient();

  const auto record = [&](const char* label, const core::Failure& err) {
    if (auto w = wrap(label, err)) {
      std::lock_guard<std::mutex> g(mu);
      result->AppendError(*w);
    }
  };

  // The latency probe, the DNS benchmark and the per-process sample run together; the download
  // then runs alone, so its traffic does not queue in front of their connects and queries.
  std::thread tasks[] = {
      std::thread([&] {
        auto [latency, err] = checks.latency(ctx);
        {
          std::lock_guard<std::mutex> g(mu);
          result->Latency = latency;
        }
        record(kLabelLatency, err);
      }),
      std::thread([&] {
        const std::vector<std::string> servers = checks.resolvers(ctx);
        auto [dns, err] = checks.dns(ctx, servers);
        {
          std::lock_guard<std::mutex> g(mu);
          result->DNS = dns;
        }
        record(kLabelDNS, err);
      }),
      std::thread([&] {
        BandwidthOutcome sample = checks.bandwidth(ctx);
        {
          std::lock_guard<std::mutex> g(mu);
          result->Bandwidth = sample.result;
        }
        record(kLabelBandwidth, sample.err);
      }),
  };
  // The threads capture mu, result and checks by reference, so they must all end before the legs
  // start.
  for (auto& t : tasks) t.join();

  // Each leg's 90 s are counted from its own start.
  {
    auto [downCtx, cancelDown] = core::withTimeout(ctx, kLegContextTimeout);
    auto speed = std::make_shared<SpeedResult>();
    speed->Endpoint = checks.endpoint;
    const LegResult down = checks.download(downCtx, *client);
    // A failed download leaves DownloadBPS at 0. Speed is stored even then, because the upload
    // block dereferences result->Speed.
    if (!down.err) speed->DownloadBPS = down.bps;
    {
      std::lock_guard<std::mutex> g(mu);
      result->Speed = speed;
    }
    record(kLabelDownload, down.err);
  }

  // Made after the download block has closed, so the upload's 90 seconds start only now.
  auto [upCtx, cancelUp] = core::withTimeout(ctx, kLegContextTimeout);
  const LegResult up = checks.upload(upCtx, *client);
  {
    std::lock_guard<std::mutex> g(mu);
    result->Speed->UploadBPS = up.bps;
    if (auto w = wrap(kLabelUpload, up.err)) result->AppendError(*w);
    // Measured on the monotonic clock from StartedAt, so wall-clock changes during the run do not
    // affect it.
    result->Speed->Sampled = std::chrono::duration_cast<std::chrono::nanoseconds>(
        core::Clock::now() - result->StartedAt.mono);
    result->FinishedAt = Timestamp::now();
  }
  return result;
}

}  // namespace detail

}  // namespace pelloran::network
