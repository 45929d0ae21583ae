// The test run with scripted checks: what it stores, the labels and order of Errors, the legs'
// contexts, and the order of the steps: the three checks together, then each leg alone.
#include "network/scan.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "network/dns_servers.h"
#ifndef _WIN32
#include "hung_command.h"
#endif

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

// Scripted checks; each records what it was given and the order in which the checks ended.
struct Fakes {
  std::shared_ptr<LatencyResult> latency = std::make_shared<LatencyResult>();
  std::shared_ptr<DNSResult> dns = std::make_shared<DNSResult>();
  std::shared_ptr<BandwidthResult> bandwidth = std::make_shared<BandwidthResult>();
  LegResult down{1000, std::nullopt}, up{2000, std::nullopt};
  core::Failure latencyErr, dnsErr, bandwidthErr;
  std::vector<std::string> servers{"10.0.0.1", "10.0.0.1"};
  std::function<std::vector<std::string>(const Context&)> resolvers;  // default: `servers`

  // A check named as a key ends only after the check it names has ended: order without sleeps.
  std::map<std::string, std::string> endsAfter;

  // Each of the three checks waits this long for the download to begin before it ends, so a run
  // that starts the download beside them shows it in `endedBeforeDownload` every time.
  Clock::duration lingerForDownload{};

  std::mutex mu;
  std::condition_variable changed;
  bool downloading = false;
  std::vector<std::string> finished;  // tasks in the order they ended
  std::vector<std::string> endedBeforeDownload;
  std::vector<std::string> serversSeen;
  std::optional<Clock::time_point> downDeadline, upDeadline;
  Clock::time_point dnsEnded{}, downStarted{}, downEnded{}, upStarted{};
  bool downCtxLive = false, upCtxLive = false;
  HttpClient* downClient = nullptr;
  HttpClient* upClient = nullptr;
  std::atomic<int> clients{0};

  // A task's error is recorded after its check returns: with this set, a check counts as ended
  // only when the task's thread ends, so "ends after" orders the recorded errors too.
  bool endWithTheTaskThread = false;

  void end(const char* what) {
    if (!endWithTheTaskThread) return done(what);
#ifdef _WIN32
    // mingw runs thread_local destructors after a join may have returned; the thread object
    // itself is signalled only once the thread is gone, after the scan recorded its error.
    HANDLE self = OpenThread(SYNCHRONIZE, FALSE, GetCurrentThreadId());
    {
      std::lock_guard<std::mutex> g(mu);
      threadOf[what] = self;
    }
    done(what);
#else
    struct AtThreadEnd {
      Fakes* fakes = nullptr;
      const char* what = nullptr;
      ~AtThreadEnd() {
        if (fakes) fakes->done(what);
      }
    };
    thread_local AtThreadEnd atEnd;
    atEnd.fakes = this;
    atEnd.what = what;
#endif
  }
#ifdef _WIN32
  std::map<std::string, HANDLE> threadOf;  // the task threads that ended their check
  ~Fakes() {
    for (auto& [what, h] : threadOf)
      if (h) CloseHandle(h);
  }
#endif
  void done(const char* what) {
    {
      std::lock_guard<std::mutex> g(mu);
      finished.push_back(what);
    }
    changed.notify_all();
  }
  void awaitTurn(const std::string& what) {
    const auto it = endsAfter.find(what);
    if (it == endsAfter.end()) return;
    std::unique_lock<std::mutex> l(mu);
    changed.wait(l, [&] {
      return std::find(finished.begin(), finished.end(), it->second) != finished.end();
    });
#ifdef _WIN32
    const auto t = threadOf.find(it->second);
    if (t == threadOf.end() || !t->second) return;
    const HANDLE h = t->second;
    l.unlock();
    WaitForSingleObject(h, INFINITE);
#endif
  }
  void linger() {
    std::unique_lock<std::mutex> l(mu);
    changed.wait_for(l, lingerForDownload, [this] { return downloading; });
  }

  ScanChecks checks() {
    ScanChecks c;
    c.endpoint = "https://speed.example";
    c.newClient = [this] {
      ++clients;
      return std::make_unique<NullClient>();
    };
    c.download = [this](const Context& ctx, HttpClient& client) {
      downStarted = Clock::now();
      {
        std::lock_guard<std::mutex> g(mu);
        downloading = true;
        endedBeforeDownload = finished;
      }
      changed.notify_all();
      downDeadline = ctx.deadline();
      downCtxLive = !ctx.done();
      downClient = &client;
      done("download");
      downEnded = Clock::now();
      return down;
    };
    c.latency = [this](const Context&) {
      awaitTurn("latency");
      linger();
      end("latency");
      return std::make_pair(latency, latencyErr);
    };
    c.resolvers = resolvers ? resolvers : [this](const Context&) { return servers; };
    c.dns = [this](const Context&, const std::vector<std::string>& s) {
      awaitTurn("dns");
      linger();
      {
        std::lock_guard<std::mutex> g(mu);
        serversSeen = s;
      }
      dnsEnded = Clock::now();
      end("dns");
      return std::make_pair(dns, dnsErr);
    };
    c.bandwidth = [this](const Context&) {
      awaitTurn("bandwidth");
      linger();
      end("bandwidth");
      return bandwidthErr ? BandwidthOutcome{nullptr, bandwidthErr}
                          : BandwidthOutcome{bandwidth, std::nullopt};
    };
    c.upload = [this](const Context& ctx, HttpClient& client) {
      upStarted = Clock::now();
      upDeadline = ctx.deadline();
      upCtxLive = !ctx.done();
      upClient = &client;
      done("upload");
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
    std::map<std::string, std::string> endsAfter;
    std::vector<std::string> want;
  } cases[] = {
      {{{"bandwidth", "latency"}},
       {"latency: x", "bandwidth: second snapshot: gone", "speed download: HTTP 500"}},
      {{{"latency", "bandwidth"}},
       {"bandwidth: second snapshot: gone", "latency: x", "speed download: HTTP 500"}},
  };
  for (const auto& c : cases) {
    Fakes f;
    f.down = {0, core::Error{"HTTP 500"}};
    f.latencyErr = core::Error{"x"};
    f.bandwidthErr = core::Error{"second snapshot: gone"};
    f.endsAfter = c.endsAfter;
    f.endWithTheTaskThread = true;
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
  // The DNS task is the last of the three to end.
  f.endsAfter = {{"latency", "bandwidth"}, {"dns", "latency"}};
  detail::scanWith(Context::background(), f.checks());
  EXPECT_EQ(f.finished,
            (std::vector<std::string>{"bandwidth", "latency", "dns", "download", "upload"}));
  ASSERT_TRUE(f.downDeadline && f.upDeadline);
  // Each leg's 90 s window opens after what precedes it has ended and before the leg begins.
  EXPECT_GE(*f.downDeadline, f.dnsEnded + kLegContextTimeout);
  EXPECT_LE(*f.downDeadline, f.downStarted + kLegContextTimeout);
  EXPECT_GE(*f.upDeadline, f.downEnded + kLegContextTimeout);
  EXPECT_LE(*f.upDeadline, f.upStarted + kLegContextTimeout);
}

#ifndef _WIN32
TEST(Scan, HungResolverDiscoveryCostsNeitherLeg) {
  testing::HungCommand resolvectl("resolvectl");
  ASSERT_TRUE(resolvectl.ready());
  Fakes f;
  pid_t standin = 0;
  // The real discovery over the real command runner, with no resolv.conf to fall back on. Its
  // context ends once the stand-in is known to run, as the discovery's budget would end it.
  f.resolvers = [&](const Context& ctx) {
    auto [discovery, endDiscovery] = core::withCancel(ctx);
    std::thread latch([&] {
      standin = resolvectl.awaitStart();
      endDiscovery();
    });
    const auto none = [](const std::string&) { return std::optional<std::string>(); };
    auto servers = resolversLinux(discovery, {none, runHidden});
    resolvectl.wake();  // should it never have started
    latch.join();
    return servers;
  };
  const auto r = detail::scanWith(Context::background(), f.checks());
  ASSERT_GT(standin, 0);
  EXPECT_TRUE(testing::HungCommand::gone(standin));
  // The benchmark got no current resolvers and measured the public services alone; discovery
  // reports no error of its own.
  EXPECT_TRUE(f.serversSeen.empty());
  EXPECT_EQ(r->DNS, f.dns);
  EXPECT_TRUE(r->Errors.empty());
  // Both legs ran, in time left to them.
  EXPECT_EQ(f.finished.size(), 5u);
  EXPECT_TRUE(f.downCtxLive);
  EXPECT_TRUE(f.upCtxLive);
  EXPECT_EQ(r->Speed->DownloadBPS, 1000u);
  EXPECT_EQ(r->Speed->UploadBPS, 2000u);
}
#endif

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
