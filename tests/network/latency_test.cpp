// Summaries are checked on fixed numbers; the probe itself against real loopback listeners.
#include "network/latency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#endif

#include "fixtures.h"
#include "support/listeners.h"
#include "support/sandbox.h"
#include "support/timing.h"

namespace pelloran::network {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;
using pelloran::testing::hangBound;
using pelloran::testing::Listener;

// For an even count the median averages the two middle values after ordering: {12,10,14,11} orders
// to 10,11,12,14, and (11+12)/2 = 11.5. An empty list gives 0.
TEST(Median, TableOfLists) {
  const struct {
    std::vector<double> values;
    double median;
  } cases[] = {
      {{}, 0},
      {{7.5}, 7.5},
      {{1, 3}, 2},
      {{3, 1, 2}, 2},
      {{12, 10, 14, 11}, 11.5},
      {{5, 5, 5, 100}, 5},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(median(c.values), c.median);
}

// The list is a const vector compared with its starting order afterwards, so the test fails if
// either function reorders the caller's data.
TEST(Median, LeavesTheListInItsOrder) {
  const std::vector<double> values = {3, 1, 2};
  median(values);
  medianAbsoluteDeviation(values);
  EXPECT_EQ(values, (std::vector<double>{3, 1, 2}));
}

// The MAD is the median of each value's distance from the median. {12,20} has median 16 and
// distances 4,4, so the MAD is 4. {1,1,2,2,4,6,9} has median 2, and its distances order to
// 0,0,1,1,2,4,7, so the MAD is 1.
TEST(MedianAbsoluteDeviation, TableOfLists) {
  const struct {
    std::vector<double> values;
    double mad;
  } cases[] = {
      {{}, 0},
      {{42}, 0},
      {{10, 20, 30, 40, 100}, 10},  // deviations 20, 10, 0, 10, 70
      {{12, 20}, 4},
      {{1, 1, 2, 2, 4, 6, 9}, 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(medianAbsoluteDeviation(c.values), c.mad);
}

// Loss is failures over all attempts, 1/(4+1) = 0.2. Min, median and max come only from the four
// successful times.
TEST(SummariseAnchor, OneFailureAndFourTimes) {
  const LatencyAnchor a = summariseAnchor("9.9.9.9", 443, {12, 10, 14, 11}, 1);
  EXPECT_EQ(a.Host, "9.9.9.9");
  EXPECT_EQ(a.Port, 443);
  EXPECT_DOUBLE_EQ(a.MinMS, 10);
  EXPECT_DOUBLE_EQ(a.MedianMS, 11.5);
  EXPECT_DOUBLE_EQ(a.MaxMS, 14);
  EXPECT_DOUBLE_EQ(a.Loss, 0.2);
}

// With no successful time the three figures fall back to 0, and loss is 5/5.
TEST(SummariseAnchor, NoSuccessMeansZeroTimesAndFullLoss) {
  const LatencyAnchor a = summariseAnchor("kestova.com", 443, {}, 5);
  EXPECT_EQ(a.MinMS, 0);
  EXPECT_EQ(a.MedianMS, 0);
  EXPECT_EQ(a.MaxMS, 0);
  EXPECT_DOUBLE_EQ(a.Loss, 1);
}

// An anchor whose MedianMS is 0 counts as not answering, so only 12 and 20 feed the totals: median
// (12+20)/2 = 16, and distances 4,4 give jitter 4. The anchors are also reordered by host name in
// plain string order, so digits sort before letters.
TEST(SummariseLatency, OverallFiguresComeFromAnsweringAnchorsOnly) {
  LatencyResult r;
  for (const char* host : {"www.cloudflare.com", "8.8.8.8", "kestova.com", "1.1.1.1", "9.9.9.9"})
    r.Anchors.push_back(LatencyAnchor{host, 443, 0, 0, 0, 1});
  r.Anchors[1].MedianMS = 12;  // 8.8.8.8
  r.Anchors[2].MedianMS = 20;  // kestova.com
  summariseLatency(r);
  std::vector<std::string> hosts;
  for (const auto& a : r.Anchors) hosts.push_back(a.Host);
  EXPECT_EQ(hosts, (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9", "kestova.com",
                                             "www.cloudflare.com"}));
  EXPECT_DOUBLE_EQ(r.MedianMS, 16);
  EXPECT_DOUBLE_EQ(r.JitterMS, 4);

  // Once no anchor answers, both overall figures are 0 and not an average of zeros.
  for (auto& a : r.Anchors) a.MedianMS = 0;
  summariseLatency(r);
  EXPECT_EQ(r.MedianMS, 0);
  EXPECT_EQ(r.JitterMS, 0);
}

// Jitter is the MAD of the per-anchor medians: 10..100 has median 30 and distances 20,10,0,10,70,
// so jitter is 10.
TEST(SummariseLatency, FiveAnchorMedians) {
  LatencyResult r;
  const double medians[] = {10, 20, 30, 40, 100};
  for (int i = 0; i < 5; ++i)
    r.Anchors.push_back(LatencyAnchor{"h" + std::to_string(i), 443, 0, medians[i], 0, 0});
  summariseLatency(r);
  EXPECT_DOUBLE_EQ(r.MedianMS, 30);
  EXPECT_DOUBLE_EQ(r.JitterMS, 10);
}

// The table is already stored in host-name order, the same order that summariseLatency produces.
TEST(LatencyAnchorTable, FiveEndpointsOnPort443) {
  ASSERT_EQ(latencyAnchorTable.size(), 5u);
  const char* hosts[] = {"1.1.1.1", "8.8.8.8", "9.9.9.9", "kestova.com", "www.cloudflare.com"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(latencyAnchorTable[i].Host, hosts[i]);
    EXPECT_EQ(latencyAnchorTable[i].Port, 443);
  }
}

// ---- against real sockets ----

TEST(ProbeAnchor, OpenPortAnswersEveryAttempt) {
  PELLORAN_REQUIRE_SEALED();
  // Port 0 lets the system choose a free port, and l.port() reports the port it chose.
  Listener l = Listener::open("127.0.0.1", 0);
  const LatencyAnchor a = probeAnchor(Context::background(), "127.0.0.1", l.port());
  EXPECT_EQ(a.Host, "127.0.0.1");
  EXPECT_EQ(a.Port, l.port());
  EXPECT_EQ(a.Loss, 0);
  // Even a loopback connect must be timed above zero.
  EXPECT_GT(a.MinMS, 0);
  EXPECT_LE(a.MinMS, a.MedianMS);
  EXPECT_LE(a.MedianMS, a.MaxMS);
}

TEST(ProbeAnchor, RefusedPortLosesEveryAttempt) {
  PELLORAN_REQUIRE_SEALED();
  // Nothing listens on this port, so every connect is refused at once and no time is recorded.
  const LatencyAnchor a = probeAnchor(Context::background(), "127.0.0.1", Listener::unusedPort());
  EXPECT_DOUBLE_EQ(a.Loss, 1);
  EXPECT_EQ(a.MinMS, 0);
  EXPECT_EQ(a.MedianMS, 0);
  EXPECT_EQ(a.MaxMS, 0);
}

TEST(ProbeAnchor, SilentPortTimesOutEachAttempt) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::silent("127.0.0.1");
  // The clock starts before the probe so that the lower bound covers every attempt and every
  // pause.
  const auto start = Clock::now();
  const LatencyAnchor a = probeAnchor(Context::background(), "127.0.0.1", l.port());
  EXPECT_DOUBLE_EQ(a.Loss, 1);
  EXPECT_EQ(a.MedianMS, 0);
  // Five full connect time-outs and four pauses: nothing ended an attempt early.
  EXPECT_GE(Clock::now() - start, 5 * kLatencyConnectTimeout + 4 * kLatencyPause);
}

// A context cancelled before the call must fail all five attempts. The open port shows that no
// attempt connected anyway.
TEST(ProbeAnchor, CancelledContextFailsEveryAttemptButKeepsThePauses) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::open("127.0.0.1", 0);
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  const auto start = Clock::now();
  const LatencyAnchor a = probeAnchor(ctx, "127.0.0.1", l.port());
  const auto took = Clock::now() - start;
  // The port is open: an attempt that went ahead despite the cancellation would have connected.
  EXPECT_DOUBLE_EQ(a.Loss, 1);
  EXPECT_EQ(a.MedianMS, 0);
  // The pauses are plain sleeps, which never end early. Attempts that each waited out their
  // connect time-out would take the run to nearly 8 s.
  EXPECT_GE(took, 4 * kLatencyPause);
  EXPECT_LT(took, hangBound(4 * kLatencyPause));
}

// The anchor keeps the name exactly as it was given. Loss 0 shows that each attempt got an address
// for "localhost".
TEST(ProbeAnchor, HostNamesAreResolvedOnEachAttempt) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::open("127.0.0.1", 0);
  const LatencyAnchor a = probeAnchor(Context::background(), "localhost", l.port());
  EXPECT_EQ(a.Host, "localhost");
  EXPECT_EQ(a.Loss, 0);
  EXPECT_GT(a.MedianMS, 0);
}

#ifndef _WIN32
// Points this process's resolver at a DNS server on loopback that never answers, through a
// private mount namespace, so nothing outside the test sees the change.
bool useSilentResolver() {
  // A private mount namespace usually needs privileges. Any failure here returns false, and the
  // test then skips.
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Making the whole tree private and recursive keeps the bind mount below from spreading back to
  // the parent namespace.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  char path[] = "/tmp/pelloran-resolv-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // A single try with a 30 s wait means a probe that waited on the resolver would far exceed the
  // bound below.
  const char conf[] = "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n";
  // A short write counts as failure, so a partly written configuration is never mounted.
  const bool wrote = write(fd, conf, sizeof conf - 1) == static_cast<ssize_t>(sizeof conf - 1);
  close(fd);
  const bool ok = wrote && mount(path, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) == 0;
  // The file can be removed once the bind mount is in place, because the mount keeps the file in
  // use.
  std::remove(path);
  return ok;
}

TEST(ProbeAnchor, SlowResolverCannotHoldAnAttemptPastTheTimeout) {
  PELLORAN_REQUIRE_SEALED();
  if (!useSilentResolver()) GTEST_SKIP() << "cannot replace the resolver configuration here";
  // The responder records each name it is asked for but never replies, so every look-up runs into
  // the resolver's own time-out.
  pelloran::testing::DNSResponder silent("127.0.0.1",
                                         pelloran::testing::DNSResponder::Mode::Silent);
  const auto start = Clock::now();
  const LatencyAnchor a = probeAnchor(Context::background(), "slow.example", 443);
  const auto took = Clock::now() - start;
  EXPECT_DOUBLE_EQ(a.Loss, 1);
  EXPECT_FALSE(silent.names().empty());  // the look-up really went to the silent server
  // Each attempt ends at its 1.5 s bound: one attempt held for the resolver's own 30 s time-out
  // would take the run past 36 s, beyond the bound.
  EXPECT_LT(took, hangBound(kLatencyAttempts * kLatencyConnectTimeout + 4 * kLatencyPause));
}
#endif

// The real table: two of its addresses answer on this loopback, everything else fails.
TEST(MeasureLatency, RealTableWithTwoAnsweringAnchors) {
  PELLORAN_REQUIRE_SEALED();
  if (!pelloran::testing::addLoopbackAddresses({"1.1.1.1", "8.8.8.8"}))
    GTEST_SKIP() << "cannot add addresses to loopback here";
  // The test stops unless only loopback routes exist, so the other three anchors fail locally and
  // never reach real hosts.
  ASSERT_TRUE(pelloran::testing::onlyLoopbackRoutes());
  Listener one = Listener::open("1.1.1.1", 443);
  Listener eight = Listener::open("8.8.8.8", 443);

  auto [r, err] = MeasureLatency(Context::background());
  ASSERT_TRUE(r);
  EXPECT_FALSE(err);
  ASSERT_EQ(r->Anchors.size(), 5u);
  EXPECT_EQ(r->Anchors[0].Host, "1.1.1.1");
  EXPECT_EQ(r->Anchors[1].Host, "8.8.8.8");
  EXPECT_EQ(r->Anchors[2].Host, "9.9.9.9");
  EXPECT_EQ(r->Anchors[3].Host, "kestova.com");
  EXPECT_EQ(r->Anchors[4].Host, "www.cloudflare.com");
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r->Anchors[i].Port, 443);
    // Only the first two anchors in host order answer, so loss is 0 for them and 1 for the rest.
    EXPECT_DOUBLE_EQ(r->Anchors[i].Loss, i < 2 ? 0 : 1) << r->Anchors[i].Host;
  }
  // The overall figures must equal the median and MAD of the two answering anchors alone; the
  // three lost anchors add nothing.
  const std::vector<double> medians = {r->Anchors[0].MedianMS, r->Anchors[1].MedianMS};
  EXPECT_DOUBLE_EQ(r->MedianMS, median(medians));
  EXPECT_DOUBLE_EQ(r->JitterMS, medianAbsoluteDeviation(medians));
  EXPECT_GT(r->MedianMS, 0);
}

// A done context returns a full result with no error: five anchors, all lost, still sorted by
// host, and zero totals.
TEST(MeasureLatency, DoneContextGivesFiveLostAnchors) {
  PELLORAN_REQUIRE_SEALED();
  ASSERT_TRUE(pelloran::testing::onlyLoopbackRoutes());
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  const auto start = Clock::now();
  auto [r, err] = MeasureLatency(ctx);
  // The pauses between attempts still run after cancellation, so the run cannot end sooner than
  // four pauses.
  EXPECT_GE(Clock::now() - start, 4 * kLatencyPause);
  ASSERT_TRUE(r);
  EXPECT_FALSE(err);
  ASSERT_EQ(r->Anchors.size(), 5u);
  EXPECT_TRUE(std::is_sorted(r->Anchors.begin(), r->Anchors.end(),
                             [](const auto& a, const auto& b) { return a.Host < b.Host; }));
  for (const auto& a : r->Anchors) EXPECT_DOUBLE_EQ(a.Loss, 1) << a.Host;
  EXPECT_EQ(r->MedianMS, 0);
  EXPECT_EQ(r->JitterMS, 0);
}

}  // namespace
}  // namespace pelloran::network
