// The test run with scripted checks: what it stores, the labels and order of Errors, the legs'
// contexts, and the order of the steps: the three checks together, then each leg alone.
#include "network/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace pelloran::network {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;

class NullClient final : public HttpClient {
 public:
  HttpOutcome roundTrip(const Context&, const HttpRequest&, const StatusFn&,
                        const BodyFn&) override {
    return {0, core::Error{"not used"}};
  }
};

// Scripted checks; each records when it ran and what it was given.
struct Fakes {
  std::shared_ptr<LatencyResult> latency = std::make_shared<LatencyResult>();
  std::shared_ptr<DNSResult> dns = std::make_shared<DNSResult>();
  std::shared_ptr<BandwidthResult> bandwidth = std::make_shared<BandwidthResult>();
  LegResult down{1000, std::nullopt}, up{2000, std::nullopt};
  core::Failure latencyErr, dnsErr, bandwidthErr;
  Clock::duration downDelay{}, latencyDelay{}, dnsDelay{}, bandwidthDelay{};
  std::vector<std::string> servers{"10.0.0.1", "10.0.0.1"};

  // Each of the three checks waits this long for the download to begin before it ends, so a run
  // that starts the download beside them shows it in `endedBeforeDownload` every time.
  Clock::duration lingerForDownload{};

  std::mutex mu;
  std::condition_variable downloadBegan;
  bool downloading = false;
  std::vector<std::string> finished;  // tasks in the order they ended
  std::vector<std::string> endedBeforeDownload;
  std::vector<std::string> serversSeen;
  std::optional<Clock::time_point> downDeadline, upDeadline;
  Clock::time_point downStarted{}, upStarted{};
  HttpClient* downClient = nullptr;
  HttpClient* upClient = nullptr;
  std::atomic<int> clients{0};

  void done(const char* what) {
    std::lock_guard<std::mutex> g(mu);
    finished.push_back(what);
  }
  void linger() {
    std::unique_lock<std::mutex> l(mu);
    downloadBegan.wait_for(l, lingerForDownload, [this] { return downloading; });
  }

  ScanChecks checks() {
    ScanChecks c;
    c.endpoint = "https://speed.example";
    c.newClient = [this] {
      ++clients;
      return std::make_unique<NullClient>();
    };
    c.download = [this](const Context& ctx, HttpClient& client) {
      {
        std::lock_guard<std::mutex> g(mu);
        downloading = true;
        endedBeforeDownload = finished;
      }
      downloadBegan.notify_all();
      downStarted = Clock::now();
      downDeadline = ctx.deadline();
      downClient = &client;
      std::this_thread::sleep_for(downDelay);
      done("download");
      return down;
    };
    c.latency = [this](const Context&) {
      std::this_thread::sleep_for(latencyDelay);
      linger();
      done("latency");
      return std::make_pair(latency, latencyErr);
    };
    c.resolvers = [this](const Context&) { return servers; };
    c.dns = [this](const Context&, const std::vector<std::string>& s) {
      std::this_thread::sleep_for(dnsDelay);
      linger();
      {
        std::lock_guard<std::mutex> g(mu);
        serversSeen = s;
      }
      done("dns");
      return std::make_pair(dns, dnsErr);
    };
    c.bandwidth = [this](const Context&) {
      std::this_thread::sleep_for(bandwidthDelay);
      linger();
      done("bandwidth");
      return bandwidthErr ? BandwidthOutcome{nullptr, bandwidthErr}
                          : BandwidthOutcome{bandwidth, std::nullopt};
    };
    c.upload = [this](const Context& ctx, HttpClient& client) {
      upStarted = Clock::now();
      upDeadline = ctx.deadline();
      upClient = &client;
      {
        std::lock_guard<std::mutex> g(mu);
        finished.push_back("upload");
      }
      return up;
    };
    return c;
  }
};

TEST(Scan, EveryCheckSucceeds) {
  Fakes f;
  const auto r = detail::scanWith(Context::background(), f.checks());
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->Errors.empty());
  ASSERT_TRUE(r->Speed);
  EXPECT_EQ(r->Speed->DownloadBPS, 1000u);
  EXPECT_EQ(r->Speed->UploadBPS, 2000u);
  EXPECT_EQ(r->Speed->Endpoint, "https://speed.example");
  EXPECT_EQ(r->Latency, f.latency);
  EXPECT_EQ(r->DNS, f.dns);
  EXPECT_EQ(r->Bandwidth, f.bandwidth);
  EXPECT_GT(r->Speed->Sampled.count(), 0);
  EXPECT_LE(r->Speed->Sampled, r->FinishedAt.mono - r->StartedAt.mono);
  EXPECT_LE(r->StartedAt.wall, r->FinishedAt.wall);
  EXPECT_EQ(f.serversSeen, f.servers);  // passed on unchanged, duplicates and all
  EXPECT_EQ(f.clients, 1);              // one client, shared by both legs
  EXPECT_EQ(f.downClient, f.upClient);
  ASSERT_EQ(f.finished.size(), 5u);
  EXPECT_EQ(f.finished.back(), "upload");
}

TEST(Scan, Download503KeepsTheSpeedPartAndRunsTheUpload) {
  Fakes f;
  f.down = {777, core::Error{"HTTP 503"}};  // a rate beside an error does not count
  const auto r = detail::scanWith(Context::background(), f.checks());
  ASSERT_TRUE(r->Speed);
  EXPECT_EQ(r->Speed->DownloadBPS, 0u);
  EXPECT_EQ(r->Speed->Endpoint, "https://speed.example");
  EXPECT_EQ(r->Speed->UploadBPS, 2000u);
  EXPECT_EQ(r->Errors, std::vector<std::string>{"speed download: HTTP 503"});
}

TEST(Scan, BothLegsFailUploadLast) {
  Fakes f;
  f.down = {0, core::Error{"dial tcp: i/o timeout"}};
  f.up = {0, core::Error{"context deadline exceeded"}};
  f.bandwidthErr = core::Error{"first snapshot: access denied"};
  f.bandwidthDelay = 50ms;
  const auto r = detail::scanWith(Context::background(), f.checks());
  EXPECT_EQ(r->Speed->DownloadBPS, 0u);
  EXPECT_EQ(r->Speed->UploadBPS, 0u);
  EXPECT_GT(r->Speed->Sampled.count(), 0);
  EXPECT_FALSE(r->Bandwidth);
  ASSERT_EQ(r->Errors.size(), 3u);
  EXPECT_EQ(r->Errors.back(), "speed upload: context deadline exceeded");
}

TEST(Scan, ErrorsFollowTheOrderTheTasksFailedThenTheLegs) {
  struct Case {
    Clock::duration latencyDelay, bandwidthDelay;
    std::vector<std::string> want;
  } cases[] = {
      {0ms, 300ms, {"latency: x", "bandwidth: second snapshot: gone", "speed download: HTTP 500"}},
      {300ms, 0ms, {"bandwidth: second snapshot: gone", "latency: x", "speed download: HTTP 500"}},
  };
  for (const auto& c : cases) {
    Fakes f;
    f.down = {0, core::Error{"HTTP 500"}};
    f.latencyErr = core::Error{"x"};
    f.bandwidthErr = core::Error{"second snapshot: gone"};
    f.latencyDelay = c.latencyDelay;
    f.bandwidthDelay = c.bandwidthDelay;
    EXPECT_EQ(detail::scanWith(Context::background(), f.checks())->Errors, c.want);
  }
}

TEST(Scan, EveryCheckFailsAndEveryLabelIsRecordedInOrder) {
  Fakes f;
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  f.latencyErr = core::Error{"context canceled"};
  f.dnsErr = core::Error{"context canceled"};
  f.bandwidthErr = core::Error{"context canceled"};
  f.down = {0, core::Error{"context canceled"}};
  f.up = {0, core::Error{"context canceled"}};
  const auto r = detail::scanWith(ctx, f.checks());
  ASSERT_EQ(r->Errors.size(), 5u);
  // The three checks end in any order; the legs follow them, one after the other.
  std::vector<std::string> first(r->Errors.begin(), r->Errors.begin() + 3);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"bandwidth: context canceled", "dns: context canceled",
                                             "latency: context canceled"}));
  EXPECT_EQ(r->Errors[3], "speed download: context canceled");
  EXPECT_EQ(r->Errors[4], "speed upload: context canceled");
  ASSERT_TRUE(r->Speed);
  EXPECT_EQ(r->Speed->DownloadBPS, 0u);
  EXPECT_EQ(r->Speed->UploadBPS, 0u);
  EXPECT_FALSE(r->Bandwidth);
}

TEST(Scan, DownloadStartsOnlyAfterTheThreeChecksEnded) {
  Fakes f;
  f.lingerForDownload = 200ms;
  detail::scanWith(Context::background(), f.checks());
  std::vector<std::string> before = f.endedBeforeDownload;
  std::sort(before.begin(), before.end());
  EXPECT_EQ(before, (std::vector<std::string>{"bandwidth", "dns", "latency"}));
  ASSERT_EQ(f.finished.size(), 5u);
  EXPECT_EQ(f.finished[3], "download");
  EXPECT_EQ(f.finished[4], "upload");
}

TEST(Scan, EachLegWaitsForWhatPrecedesItAndGetsItsOwnWindow) {
  Fakes f;
  f.dnsDelay = 400ms;   // a slow resolver look-up
  f.downDelay = 300ms;  // and a download that takes its time
  const auto start = Clock::now();
  detail::scanWith(Context::background(), f.checks());
  ASSERT_EQ(f.finished.size(), 5u);
  EXPECT_EQ(f.finished[2], "dns");
  EXPECT_EQ(f.finished[3], "download");
  EXPECT_EQ(f.finished[4], "upload");
  ASSERT_TRUE(f.downDeadline && f.upDeadline);
  // The download's 90 s are counted from the DNS task's end, the upload's from the download's.
  EXPECT_GE(f.downStarted - start, 400ms);
  EXPECT_GE(*f.downDeadline, f.downStarted + 90s - 1s);
  EXPECT_GE(*f.upDeadline, f.upStarted + 90s - 1s);
  EXPECT_GE(*f.upDeadline - *f.downDeadline, 300ms);
}

TEST(Scan, CallersDeadlineBoundsBothLegs) {
  Fakes f;
  auto [ctx, cancel] = core::withTimeout(Context::background(), 5s);
  detail::scanWith(ctx, f.checks());
  ASSERT_TRUE(f.downDeadline && f.upDeadline);
  EXPECT_EQ(*f.downDeadline, *ctx.deadline());
  EXPECT_EQ(*f.upDeadline, *ctx.deadline());
}

TEST(Scan, DoneContextStillRunsEveryCheck) {
  Fakes f;
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  const auto r = detail::scanWith(ctx, f.checks());
  ASSERT_TRUE(r);
  EXPECT_EQ(f.finished.size(), 5u);
  EXPECT_TRUE(r->Speed);
}

TEST(Wrap, LabelColonMessage) {
  EXPECT_FALSE(wrap("dns", std::nullopt));
  const auto w = wrap("speed upload", core::Error{"HTTP 500"});
  ASSERT_TRUE(w);
  EXPECT_EQ(w->message, "speed upload: HTTP 500");
  EXPECT_EQ(w->label, "speed upload");
  EXPECT_EQ(w->err.message, "HTTP 500");
  Result r;
  r.AppendError(*w);
  r.AppendError(core::Error{"plain"});
  EXPECT_EQ(r.Errors, (std::vector<std::string>{"speed upload: HTTP 500", "plain"}));
}

}  // namespace
}  // namespace pelloran::network
