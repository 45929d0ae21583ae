// The ranking on fixed values; single queries, sets and the whole
// benchmark against test responders on a sealed loopback that carries the providers' addresses.
#include "network/dns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "fixtures.h"
#include "support/sandbox.h"

namespace pelloran::network {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;
using Mode = pelloran::testing::DNSResponder::Mode;
using pelloran::testing::DNSResponder;

TEST(DNSTables, ProvidersAndNames) {
  ASSERT_EQ(dnsProviderTable.size(), 5u);
  const char* names[] = {"Cloudflare", "Google", "Quad9", "OpenDNS", "AdGuard"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(dnsProviderTable[i].Provider, names[i]);
    EXPECT_EQ(dnsProviderTable[i].Servers.size(), 2u);
    EXPECT_EQ(dnsProviderTable[i].MedianMS, 0);
  }
  EXPECT_EQ(dnsQueryNames, (std::vector<std::string>{"www.google.com.", "www.cloudflare.com.",
                                                     "www.microsoft.com.", "www.apple.com.",
                                                     "www.wikipedia.org."}));
}

// ---- ranking and suggestion ----

DNSResult resultWith(double current, std::vector<double> publics) {
  DNSResult r;
  if (current >= 0) r.Current = {"Current (10.0.0.1)", {"10.0.0.1"}, current, 0};
  for (size_t i = 0; i < publics.size(); ++i) {
    DNSCandidate c = dnsProviderTable[i];
    c.MedianMS = publics[i];
    r.Candidates.push_back(c);
  }
  return r;
}

TEST(PickBestProvider, TiesAndSilentSets) {
  const struct {
    double current;
    std::vector<double> publics;
    const char* best;
  } cases[] = {
      {12, {12, 15, 20, 30, 40}, "Current (10.0.0.1)"},  // tie: current wins
      {30, {25, 20, 20, 0, 0}, "Google"},                // tie: earlier row wins
      {0, {0, 0, 9, 0, 0}, "Quad9"},                     // silent current is not ranked
      {-1, {14, 13, 0, 0, 0}, "Google"},                 // no current resolvers
      {0, {0, 0, 0, 0, 0}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pickBestProvider(resultWith(c.current, c.publics)), c.best);
}

TEST(BestNonCurrent, FastestAnsweringPublicSet) {
  DNSResult r = resultWith(5, {0, 20, 20, 30, 0});
  ASSERT_TRUE(bestNonCurrent(r));
  EXPECT_EQ(bestNonCurrent(r)->Provider, "Google");
  EXPECT_FALSE(bestNonCurrent(resultWith(5, {0, 0, 0, 0, 0})));
}

TEST(Suggestion, ThresholdAndText) {
  const struct {
    double current;
    std::vector<double> publics;
    const char* text;
  } cases[] = {
      {38.4,
       {40, 12.2, 13, 0, 0},
       "Your current DNS takes about 38 ms to look up a website; Google averages 12 ms — about "
       "68% faster. Sites would feel snappier on Google."},
      {30,
       {20, 25, 0, 0, 0},
       "Your current DNS takes about 30 ms to look up a website; Cloudflare averages 20 ms — "
       "about 33% faster. Sites would feel snappier on Cloudflare."},
      {20, {15, 0, 0, 0, 0}, ""},  // exactly 5 ms faster is not enough
      {20,
       {14.9, 0, 0, 0, 0},
       "Your current DNS takes about 20 ms to look up a website; Cloudflare averages 15 ms — "
       "about 26% faster. Sites would feel snappier on Cloudflare."},
      {40,
       {0, 0, 18, 18, 0},  // equal public times: the earlier row is named
       "Your current DNS takes about 40 ms to look up a website; Quad9 averages 18 ms — about "
       "55% faster. Sites would feel snappier on Quad9."},
      {0, {10, 0, 0, 0, 0}, ""},   // current did not answer
      {-1, {10, 0, 0, 0, 0}, ""},  // no current resolvers
      {50, {0, 0, 0, 0, 0}, ""},   // no public set answered
      {12.5,
       {2.5, 0, 0, 0, 0},  // %.0f rounds halves to even: 12 and 2
       "Your current DNS takes about 12 ms to look up a website; Cloudflare averages 2 ms — about "
       "80% faster. Sites would feel snappier on Cloudflare."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(suggestionFor(resultWith(c.current, c.publics)), c.text) << c.current;
}

// ---- against responders ----

class DNSWire : public ::testing::Test {
 protected:
  void SetUp() override {
    PELLORAN_REQUIRE_SEALED();
    ASSERT_TRUE(pelloran::testing::onlyLoopbackRoutes());
  }
};

TEST_F(DNSWire, AnsweredQueryIsTimed) {
  DNSResponder r("127.0.0.1", Mode::Answer, 20ms);
  auto [ms, err] = timeOneDNSQuery(Context::background(), "127.0.0.1", "www.apple.com.");
  EXPECT_FALSE(err) << err->message;
  EXPECT_EQ(r.names(), (std::vector<std::string>{"www.apple.com"}));
  // The time spans at least the responder's actual hold (a sleep may end a little early on
  // some platforms, so not the nominal 20 ms).
  const auto holds = r.holds();
  ASSERT_EQ(holds.size(), 1u);
  using Millis = std::chrono::duration<double, std::milli>;
  EXPECT_GE(ms, Millis(holds[0]).count());
}

TEST_F(DNSWire, ReplyOutcomes) {
  // Only a response to our question with NOERROR or NXDOMAIN is an answer; another response code
  // fails the query at once; a datagram that answers something else is passed over, so the query
  // waits for the real answer and here ends at its own deadline. No shorter deadline of the run's:
  // a loaded machine may take longer than that to get the question to the responder at all.
  enum Outcome { Answered, Refused, Ignored };
  const struct {
    Mode mode;
    Outcome outcome;
    const char* error = nullptr;  // for Refused
  } cases[] = {
      {Mode::Answer, Answered},
      {Mode::MixedCase, Answered},
      {Mode::NXDomain, Answered},
      {Mode::WrongIDThenAnswer, Answered},
      {Mode::ServFail, Refused, "DNS server answered SERVFAIL"},
      {Mode::Refused, Refused, "DNS server answered REFUSED"},
      {Mode::TwoBytes, Ignored},
      {Mode::OneByte, Ignored},
      {Mode::Empty, Ignored},
      {Mode::Echo, Ignored},
      {Mode::WrongID, Ignored},
      {Mode::OtherName, Ignored},
      {Mode::OtherType, Ignored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    DNSResponder r("127.0.0.1", c.mode);
    auto [ms, err] = timeOneDNSQuery(Context::background(), "127.0.0.1", "www.google.com.");
    EXPECT_EQ(r.names().size(), 1u);  // one query, never repeated
    if (c.outcome == Answered) {
      EXPECT_FALSE(err) << err->message;
      EXPECT_GT(ms, 0);
      continue;
    }
    EXPECT_EQ(ms, 0);
    ASSERT_TRUE(err);
    if (c.outcome == Refused) {
      EXPECT_EQ(err->message, c.error);
    } else {
      EXPECT_TRUE(err->message == "read: context deadline exceeded" ||
                  err->message == "read: i/o timeout")
          << err->message;
    }
  }
}

TEST_F(DNSWire, SilentServerFailsAtTheQueryDeadline) {
  DNSResponder r("127.0.0.1", Mode::Silent);
  const auto start = Clock::now();
  auto [ms, err] = timeOneDNSQuery(Context::background(), "127.0.0.1", "www.google.com.");
  const auto took = Clock::now() - start;
  ASSERT_TRUE(err);
  EXPECT_EQ(ms, 0);
  EXPECT_GE(took, kDNSQueryTimeout);
  EXPECT_EQ(r.names().size(), 1u);
}

TEST_F(DNSWire, RunEndingFirstEndsTheQuery) {
  // The run ends while its query waits on a silent server, long before the query's own deadline.
  // The query then ends for the run's reason; one deaf to the run would wait out its own time-out
  // and report that instead, however long either took.
  DNSResponder r("127.0.0.1", Mode::Silent);
  auto [ctx, cancel] = core::withCancel(Context::background());
  std::atomic<bool> returned{false};
  std::thread ender([&] {
    while (!returned && r.names().empty()) std::this_thread::sleep_for(1ms);
    cancel();
  });
  auto [ms, err] = timeOneDNSQuery(ctx, "127.0.0.1", "www.google.com.");
  returned = true;
  ender.join();
  ASSERT_TRUE(err);
  EXPECT_EQ(ms, 0);
  EXPECT_EQ(r.names().size(), 1u);
  EXPECT_NE(err->message.find(core::kCanceled), std::string::npos) << err->message;
}

TEST_F(DNSWire, CancelledRunSendsNothing) {
  DNSResponder r("127.0.0.1", Mode::Answer);
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  auto [ms, err] = timeOneDNSQuery(ctx, "127.0.0.1", "www.google.com.");
  ASSERT_TRUE(err);
  EXPECT_NE(err->message.find(core::kCanceled), std::string::npos) << err->message;
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(r.names().empty());
}

TEST_F(DNSWire, EachQueryDrawsANewID) {
  // This responder answers every query with the first ID it saw: the second query's reply is
  // someone else's, so it waits in vain.
  DNSResponder r("127.0.0.1", Mode::FirstID);
  EXPECT_FALSE(timeOneDNSQuery(Context::background(), "127.0.0.1", "a.").second);
  auto [run, cancel] = core::withTimeout(Context::background(), 300ms);
  const auto second = timeOneDNSQuery(run, "127.0.0.1", "a.").second;
  EXPECT_TRUE(second);  // fails only if two draws collide, one time in 65,536
}

TEST_F(DNSWire, SetsRotateServersAndNames) {
  if (!pelloran::testing::addLoopbackAddresses({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, kDNSPort))
    GTEST_SKIP() << "cannot serve DNS on several loopback addresses here";
  DNSResponder a("127.0.0.1", Mode::Answer), b("127.0.0.2", Mode::Answer),
      c("127.0.0.3", Mode::Answer);
  DNSCandidate set{"Three", {"127.0.0.1", "127.0.0.2", "127.0.0.3"}, 0, 0};
  const DNSCandidate out = benchmarkDNS(Context::background(), set);
  EXPECT_EQ(out.Provider, "Three");
  EXPECT_EQ(out.Servers, set.Servers);
  EXPECT_EQ(out.FailedPct, 0);
  EXPECT_GT(out.MedianMS, 0);
  EXPECT_EQ(a.names(), (std::vector<std::string>{"www.google.com", "www.apple.com"}));
  EXPECT_EQ(b.names(), (std::vector<std::string>{"www.cloudflare.com", "www.wikipedia.org"}));
  EXPECT_EQ(c.names(), (std::vector<std::string>{"www.microsoft.com"}));
}

TEST_F(DNSWire, OneServerTakesAllFiveQueries) {
  DNSResponder a("127.0.0.1", Mode::Answer);
  const DNSCandidate out =
      benchmarkDNS(Context::background(), DNSCandidate{"One", {"127.0.0.1"}, 0, 0});
  EXPECT_EQ(a.names().size(), 5u);
  EXPECT_EQ(out.FailedPct, 0);
}

TEST_F(DNSWire, PartlyAnsweringSet) {
  if (!pelloran::testing::addLoopbackAddresses({"127.0.0.1", "127.0.0.2"}, kDNSPort))
    GTEST_SKIP() << "cannot serve DNS on several loopback addresses here";
  // Queries 1, 3 and 5 go to the answering server, 2 and 4 to the refusing one.
  DNSResponder good("127.0.0.1", Mode::Answer, 10ms), bad("127.0.0.2", Mode::Refused);
  const DNSCandidate out =
      benchmarkDNS(Context::background(), DNSCandidate{"Half", {"127.0.0.1", "127.0.0.2"}, 0, 0});
  EXPECT_DOUBLE_EQ(out.FailedPct, 0.4);
  EXPECT_GE(out.MedianMS, 10);
}

TEST_F(DNSWire, SetWithoutServersIsReturnedUntouched) {
  const DNSCandidate in{"Empty", {}, 3.5, 0.25};
  const DNSCandidate out = benchmarkDNS(Context::background(), in);
  EXPECT_EQ(out.MedianMS, 3.5);
  EXPECT_EQ(out.FailedPct, 0.25);
}

// ---- the whole benchmark, on the providers' own addresses ----

class MeasureDNSTest : public DNSWire {
 protected:
  void SetUp() override {
    DNSWire::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::vector<std::string> ips = {kCurrent};
    for (const auto& p : dnsProviderTable)
      ips.insert(ips.end(), p.Servers.begin(), p.Servers.end());
    if (!pelloran::testing::addLoopbackAddresses(ips, kDNSPort))
      GTEST_SKIP() << "cannot serve DNS on the providers' addresses here";
    // Adding addresses must not have opened a way out.
    ASSERT_TRUE(pelloran::testing::onlyLoopbackRoutes());
  }
  static constexpr const char* kCurrent = "10.53.0.1";
};

TEST_F(MeasureDNSTest, RanksProvidersAndSuggestsTheFastest) {
  std::vector<std::unique_ptr<DNSResponder>> rs;
  auto serve = [&](const char* ip, Mode m, std::chrono::microseconds d) {
    rs.push_back(std::make_unique<DNSResponder>(ip, m, d));
  };
  serve(kCurrent, Mode::Answer, 40ms);
  serve("1.1.1.1", Mode::Answer, 25ms);
  serve("1.0.0.1", Mode::Answer, 25ms);
  serve("8.8.8.8", Mode::Answer, 8ms);
  serve("8.8.4.4", Mode::Answer, 8ms);
  serve("9.9.9.9", Mode::Silent, 0ms);  // Quad9 never answers
  serve("149.112.112.112", Mode::Silent, 0ms);
  serve("208.67.222.222", Mode::Answer, 15ms);  // OpenDNS: its second server mislabels
  serve("208.67.220.220", Mode::WrongID, 0ms);
  // AdGuard has no responder at all: its queries are refused.

  auto [r, err] = MeasureDNS(Context::background(), {kCurrent});
  ASSERT_TRUE(r);
  EXPECT_FALSE(err);
  EXPECT_EQ(r->Current.Provider, "Current (10.53.0.1)");
  EXPECT_EQ(r->Current.Servers, (std::vector<std::string>{kCurrent}));
  EXPECT_GE(r->Current.MedianMS, 40);
  EXPECT_EQ(r->Current.FailedPct, 0);

  ASSERT_EQ(r->Candidates.size(), 5u);
  const char* names[] = {"Cloudflare", "Google", "Quad9", "OpenDNS", "AdGuard"};
  const double failed[] = {0, 0, 1, 0.4, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r->Candidates[i].Provider, names[i]);
    EXPECT_EQ(r->Candidates[i].Servers, dnsProviderTable[i].Servers);
    EXPECT_DOUBLE_EQ(r->Candidates[i].FailedPct, failed[i]) << names[i];
  }
  EXPECT_GE(r->Candidates[0].MedianMS, 25);
  EXPECT_GE(r->Candidates[1].MedianMS, 8);
  EXPECT_LT(r->Candidates[1].MedianMS, r->Candidates[0].MedianMS);
  EXPECT_EQ(r->Candidates[2].MedianMS, 0);
  EXPECT_GE(r->Candidates[3].MedianMS, 15);
  EXPECT_EQ(r->Candidates[4].MedianMS, 0);

  EXPECT_EQ(r->Best, "Google");
  EXPECT_EQ(r->SuggestedFix, suggestionFor(*r));
  EXPECT_EQ(r->SuggestedFix.rfind("Your current DNS takes about ", 0), 0u) << r->SuggestedFix;
  EXPECT_NE(r->SuggestedFix.find("; Google averages "), std::string::npos);
}

TEST_F(MeasureDNSTest, RefusalsAndStrayRepliesAreNotFast) {
  // Cloudflare refuses at once, Google answers another question at once, Quad9 echoes the query:
  // none of them answered, so the slower current resolvers stay the fastest.
  DNSResponder cur(kCurrent, Mode::Answer, 30ms);
  DNSResponder c1("1.1.1.1", Mode::Refused), c2("1.0.0.1", Mode::Refused);
  DNSResponder g1("8.8.8.8", Mode::OtherName), g2("8.8.4.4", Mode::TwoBytes);
  DNSResponder q1("9.9.9.9", Mode::Echo), q2("149.112.112.112", Mode::ServFail);
  // The run's deadline cuts the sets that wait in vain short; the current set is long done by then.
  auto [run, cancel] = core::withTimeout(Context::background(), 1500ms);
  auto [r, err] = MeasureDNS(run, {kCurrent});
  EXPECT_DOUBLE_EQ(r->Current.FailedPct, 0);
  EXPECT_GE(r->Current.MedianMS, 30);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(r->Candidates[i].FailedPct, 1) << r->Candidates[i].Provider;
    EXPECT_EQ(r->Candidates[i].MedianMS, 0) << r->Candidates[i].Provider;
  }
  EXPECT_EQ(r->Best, "Current (10.53.0.1)");
  EXPECT_EQ(r->SuggestedFix, "");
}

TEST_F(MeasureDNSTest, FasterCurrentResolversNeedNoSuggestion) {
  DNSResponder cur(kCurrent, Mode::Answer, 2ms), g1("8.8.8.8", Mode::Answer, 20ms),
      g2("8.8.4.4", Mode::Answer, 20ms);
  auto [r, err] = MeasureDNS(Context::background(), {kCurrent});
  EXPECT_EQ(r->Best, "Current (10.53.0.1)");
  EXPECT_TRUE(r->SuggestedFix.empty());
}

TEST_F(MeasureDNSTest, EverySetFailing) {
  auto [r, err] = MeasureDNS(Context::background(), {kCurrent, "10.53.0.2"});
  ASSERT_TRUE(r);
  EXPECT_FALSE(err);
  EXPECT_EQ(r->Current.Provider, "Current (10.53.0.1)");
  EXPECT_DOUBLE_EQ(r->Current.FailedPct, 1);
  for (const auto& c : r->Candidates) {
    EXPECT_DOUBLE_EQ(c.FailedPct, 1) << c.Provider;
    EXPECT_EQ(c.MedianMS, 0);
  }
  EXPECT_EQ(r->Best, "");
  EXPECT_EQ(r->SuggestedFix, "");
}

TEST_F(MeasureDNSTest, NoCurrentResolvers) {
  DNSResponder c1("1.1.1.1", Mode::Answer), c2("1.0.0.1", Mode::Answer);
  auto [r, err] = MeasureDNS(Context::background(), {});
  EXPECT_TRUE(r->Current.Provider.empty());
  EXPECT_TRUE(r->Current.Servers.empty());
  EXPECT_EQ(r->Current.MedianMS, 0);
  EXPECT_EQ(r->Current.FailedPct, 0);
  EXPECT_EQ(r->Candidates.size(), 5u);
  EXPECT_EQ(r->Best, "Cloudflare");
  EXPECT_TRUE(r->SuggestedFix.empty());
}

TEST_F(MeasureDNSTest, CancelledRunStillCompletes) {
  DNSResponder cur(kCurrent, Mode::Answer);
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  const auto start = Clock::now();
  auto [r, err] = MeasureDNS(ctx, {kCurrent});
  EXPECT_GE(Clock::now() - start, 4 * kDNSQueryPause);
  EXPECT_DOUBLE_EQ(r->Current.FailedPct, 1);
  EXPECT_EQ(r->Candidates.size(), 5u);
  EXPECT_TRUE(cur.names().empty());
  EXPECT_EQ(r->Best, "");
}

}  // namespace
}  // namespace pelloran::network
