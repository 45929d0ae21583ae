// The PTR batch against a fake DNS server on loopback: which replies count, what settles a
// question, servers that fail, stay silent, refuse when busy or are not there, floods and costly
// replies, the questions' IDs, and a long list with a few prompt names in it.
#include "lanscan/reverse_dns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "core/dns_wire.h"
#include "support/dns_messages.h"
#include "support/fake_dns_server.h"
#include "support/listeners.h"
#include "support/sandbox.h"

namespace pelloran::lanscan {
namespace {

using namespace std::chrono_literals;
using core::Context;
using pelloran::testing::FakeDNSServer;
using pelloran::testing::responseTo;
using pelloran::testing::RR;
using From = FakeDNSServer::From;
using Reply = FakeDNSServer::Reply;
using Strings = std::vector<std::string>;

constexpr int kNXDomain = 3, kServFail = 2, kRefused = 5;

Reply ptrAnswer(const std::string& query, const std::string& name, From from = From::Server) {
  return {responseTo(query, {{"@", core::kDNSTypePTR, name}}), from};
}

// The reply as a server sends it that offers no recursion (RA clear), authoritative or not (AA).
std::string notRecursing(std::string reply, bool authoritative = false) {
  reply[3] = static_cast<char>(reply[3] & 0x7f);
  if (authoritative) reply[2] = static_cast<char>(reply[2] | 0x04);
  return reply;
}

// Runs the batch until `until` questions are settled, or `budget` ends; what it reported, by
// index. Each index at most once.
std::map<size_t, Strings> lookUp(const std::vector<core::Peer>& servers, const Strings& ips,
                                 size_t until, core::Clock::duration budget) {
  std::mutex mu;
  std::map<size_t, Strings> got;
  auto [ctx, end] = core::withTimeout(Context::background(), budget);
  lookUpPTRs(ctx, servers, ips, [&](size_t i, Strings names) {
    std::lock_guard<std::mutex> g(mu);
    EXPECT_TRUE(got.emplace(i, std::move(names)).second) << "reported twice: " << i;
    if (got.size() == until) end();
  });
  return got;
}

std::string addressOf(size_t i) {
  return "10." + std::to_string((i >> 16) & 0xFF) + "." + std::to_string((i >> 8) & 0xFF) + "." +
         std::to_string(i & 0xFF);
}

class PTRBatch : public ::testing::Test {
 protected:
  void SetUp() override { PELLORAN_REQUIRE_SEALED(); }
};

TEST(PTRQuestionName, ReversedOctets) {
  EXPECT_EQ(ptrQuestionName("192.168.1.20"), "20.1.168.192.in-addr.arpa.");
  EXPECT_EQ(ptrQuestionName("::ffff:10.0.0.1"), "1.0.0.10.in-addr.arpa.");
  EXPECT_EQ(ptrQuestionName("fe80::1"), "");
  EXPECT_EQ(ptrQuestionName("nas.lan"), "");
}

TEST_F(PTRBatch, WhatEachReplyMeans) {
  // Each bad reply comes first, then the real answer "real.lan.": a batch that took the bad one
  // would settle on it. A reply that answers (NXDOMAIN, an unreadable name) settles at once.
  using Make = std::function<std::vector<Reply>(const std::string& q)>;
  const auto thenReal = [](Make bad) -> Make {
    return [bad](const std::string& q) {
      auto r = bad(q);
      r.push_back(ptrAnswer(q, "real.lan."));
      return r;
    };
  };
  const auto edited = [](auto edit) {
    return [edit](const std::string& q) {
      std::string r = responseTo(q, {{"@", core::kDNSTypePTR, "spoofed.lan."}});
      edit(r, q);
      return std::vector<Reply>{{r}};
    };
  };
  // A PTR record whose data is made for where it starts in the reply.
  const auto withData = [](std::string (*data)(size_t at)) {
    return [data](const std::string& q) {
      const size_t at = q.size() + 12;  // after the owner's pointer and the fixed part
      std::string r = responseTo(q, {{"@", core::kDNSTypeA, data(at)}});
      r[q.size() + 3] = static_cast<char>(core::kDNSTypePTR);
      return std::vector<Reply>{{r}};
    };
  };
  using pelloran::testing::bytes;
  using pelloran::testing::pointerTo;
  const struct {
    const char* what;
    Make reply;
    std::optional<Strings> want;  // nullopt: never settled
  } cases[] = {
      {"prompt answer", [](const std::string& q) { return std::vector<Reply>{ptrAnswer(q, "nas.lan.")}; },
       Strings{"nas.lan."}},
      {"silent", [](const std::string&) { return std::vector<Reply>{}; }, std::nullopt},
      {"NXDOMAIN", [](const std::string& q) { return std::vector<Reply>{{responseTo(q, {}, kNXDomain)}}; },
       Strings{}},
      {"NOERROR without a record", [](const std::string& q) { return std::vector<Reply>{{responseTo(q, {})}}; },
       Strings{}},
      {"NOERROR without a record from the zone's own server (AA, no RA)",
       [](const std::string& q) {
         return std::vector<Reply>{{notRecursing(responseTo(q, {}), true)}};
       },
       Strings{}},
      {"NOERROR without a record from a server that does not recurse",
       thenReal([](const std::string& q) {
         return std::vector<Reply>{{notRecursing(responseTo(q, {}))}};
       }),
       Strings{"real.lan."}},
      {"a name from a server that does not recurse",
       [](const std::string& q) {
         return std::vector<Reply>{
             {notRecursing(responseTo(q, {{"@", core::kDNSTypePTR, "nas.lan."}}))}};
       },
       Strings{"nas.lan."}},
      {"wrong ID", thenReal(edited([](std::string& r, const std::string&) { r[1] ^= 0x5a; })),
       Strings{"real.lan."}},
      {"wrong question", thenReal(edited([](std::string& r, const std::string&) { r[13] = '8'; })),
       Strings{"real.lan."}},
      {"our query echoed (QR = 0)",
       thenReal([](const std::string& q) { return std::vector<Reply>{{q}}; }), Strings{"real.lan."}},
      {"from another port",
       thenReal([](const std::string& q) {
         return std::vector<Reply>{ptrAnswer(q, "spoofed.lan.", From::OtherPort)};
       }),
       Strings{"real.lan."}},
      {"from another address",
       thenReal([](const std::string& q) {
         return std::vector<Reply>{ptrAnswer(q, "spoofed.lan.", From::OtherAddress)};
       }),
       Strings{"real.lan."}},
      {"cut inside the question",
       thenReal(edited([](std::string& r, const std::string& q) { r.resize(q.size() - 1); })),
       Strings{"real.lan."}},
      {"two bytes", thenReal(edited([](std::string& r, const std::string&) { r.resize(2); })),
       Strings{"real.lan."}},
      {"empty datagram", thenReal(edited([](std::string& r, const std::string&) { r.clear(); })),
       Strings{"real.lan."}},
      {"answer cut inside its name",
       edited([](std::string& r, const std::string&) { r.resize(r.size() - 3); }), Strings{}},
      {"compression loop in the name",
       withData([](size_t at) { return bytes({1, 'a'}) + pointerTo(at); }), Strings{}},
      {"pointer forwards, past the end", withData([](size_t) { return pointerTo(0x3f00); }),
       Strings{}},
      {"a name that reads as an address",
       [](const std::string& q) { return std::vector<Reply>{ptrAnswer(q, "10.0.0.9.")}; },
       Strings{"10.0.0.9."}},
      {"opcode other than QUERY",
       thenReal(edited([](std::string& r, const std::string&) { r[2] |= 2 << 3; })),
       Strings{"real.lan."}},
      {"truncated without a name is not final",
       thenReal([](const std::string& q) {
         std::string r = responseTo(q, {});
         r[2] |= 0x02;
         return std::vector<Reply>{{r}};
       }),
       Strings{"real.lan."}},
      {"truncated with a name",
       edited([](std::string& r, const std::string&) { r[2] |= 0x02; }), Strings{"spoofed.lan."}},
      {"a costly reply that names nothing, truncated",
       thenReal([](const std::string& q) {
         std::string r = pelloran::testing::selfAliasReply(q);
         r[2] |= 0x02;
         return std::vector<Reply>{{r}};
       }),
       Strings{"real.lan."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDNSServer server(c.reply);
    // The budget only ends the silent case; every other one ends when its question settles.
    auto got = lookUp({server.peer()}, {"10.0.0.7"}, 1, c.want ? 30s : 300ms);
    ASSERT_TRUE(server.waitForQuestions(1, 10s));
    EXPECT_EQ(server.questions().front(), "7.0.0.10.in-addr.arpa.");
    if (!c.want) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], *c.want);
  }
}

TEST_F(PTRBatch, TheNextServerTakesOver) {
  // A failing first server passes the question on at once; a silent one, halfway to the end.
  // A server that does not recurse (a router's own, or an authority for other zones) knows no
  // name it was not given: glibc asks the next one, so does the batch.
  constexpr int kNotRecursing = -2;
  const struct {
    const char* what;
    int rcode;  // -1: silent
  } cases[] = {{"SERVFAIL", kServFail},
               {"REFUSED", kRefused},
               {"NOERROR, no record, no recursion", kNotRecursing},
               {"silent", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDNSServer first([rcode = c.rcode](const std::string& q) {
      if (rcode == kNotRecursing) return std::vector<Reply>{{notRecursing(responseTo(q, {}))}};
      return rcode < 0 ? std::vector<Reply>{} : std::vector<Reply>{{responseTo(q, {}, rcode)}};
    });
    FakeDNSServer second([](const std::string& q) {
      return std::vector<Reply>{ptrAnswer(q, "nas.lan.")};
    });
    auto got = lookUp({first.peer(), second.peer()}, {"10.0.0.7"}, 1, c.rcode < 0 ? 400ms : 30s);
    EXPECT_EQ(got[0], Strings{"nas.lan."});
    EXPECT_EQ(first.questions().size(), 1u);
    EXPECT_EQ(second.questions().size(), 1u);
  }
}

TEST_F(PTRBatch, TheOnlyServerFailingIsAskedAgainLater) {
  // A failure from the only server (often a busy one) is not final: the question is asked again
  // after a pause, a few times, then settled with no name.
  const auto truncated = [](const std::string& q) {
    std::string r = responseTo(q, {});
    r[2] |= 0x02;
    return r;
  };
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> failure;
  } cases[] = {
      {"SERVFAIL", [](const std::string& q) { return responseTo(q, {}, kServFail); }},
      {"REFUSED", [](const std::string& q) { return responseTo(q, {}, kRefused); }},
      {"truncated without a name", truncated},
      {"no record, no recursion",
       [](const std::string& q) { return notRecursing(responseTo(q, {})); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const int failures : {1, kPTRRetries, kPTRRetries + 1}) {
      SCOPED_TRACE(failures);
      std::atomic<int> asked{0};
      FakeDNSServer server([&](const std::string& q) {
        return std::vector<Reply>{{++asked <= failures
                                       ? c.failure(q)
                                       : responseTo(q, {{"@", core::kDNSTypePTR, "nas."}})}};
      });
      auto got = lookUp({server.peer()}, {"10.0.0.7"}, 1, 30s);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0], failures <= kPTRRetries ? Strings{"nas."} : Strings{});
      EXPECT_EQ(asked, std::min(failures + 1, kPTRRetries + 1));
    }
  }
}

TEST_F(PTRBatch, ABusyServerNamesEveryone) {
  // Like dnsmasq with its defaults: at most 150 questions forwarded at once, each answered 20 ms
  // later; a question beyond that is REFUSED at once.
  constexpr size_t kLimit = 150;
  for (const size_t n : {254u, 1000u}) {
    SCOPED_TRACE(n);
    std::mutex mu;
    std::deque<core::Clock::time_point> forwarded;  // when each forwarded one is answered
    size_t refused = 0, peak = 0;
    FakeDNSServer server([&](const std::string& q) {
      std::lock_guard<std::mutex> g(mu);
      const auto now = core::Clock::now();
      while (!forwarded.empty() && forwarded.front() <= now) forwarded.pop_front();
      if (forwarded.size() >= kLimit) {
        ++refused;
        return std::vector<Reply>{{responseTo(q, {}, kRefused)}};
      }
      forwarded.push_back(now + 20ms);
      peak = std::max(peak, forwarded.size());
      Reply r = ptrAnswer(q, "dev.lan.");
      r.delay = 20ms;
      return std::vector<Reply>{r};
    });
    Strings ips;
    for (size_t i = 0; i < n; ++i)
      ips.push_back("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
    auto got = lookUp({server.peer()}, ips, n, 30s);
    ASSERT_EQ(got.size(), n);
    size_t named = 0;
    for (const auto& [i, names] : got) named += names == Strings{"dev.lan."};
    EXPECT_EQ(named, n);
    std::lock_guard<std::mutex> g(mu);
    // Questions beyond the server's window wait for answers instead of going out at once.
    EXPECT_LE(peak, kLimit);
    EXPECT_EQ(server.questions().size(), n + refused);
  }
}

TEST_F(PTRBatch, NothingListeningFailsAtOnce) {
  // The port's refusal comes back at once: questions move to the next server, or settle with no
  // name, long before the budget ends (the helper ends the budget once all are reported).
  FakeDNSServer answering(
      [](const std::string& q) { return std::vector<Reply>{ptrAnswer(q, "nas.")}; });
  // Ports that were free a moment ago: nothing listens there.
  using pelloran::testing::Listener;
  const core::Peer nobody{"127.0.0.1", Listener::unusedPort()},
      nobodyEither{"127.0.0.1", Listener::unusedPort()};
  const struct {
    const char* what;
    std::vector<core::Peer> servers;
    Strings want;
  } cases[] = {
      {"the only server", {nobody}, Strings{}},
      {"the first of two", {nobody, answering.peer()}, Strings{"nas."}},
      {"both of two", {nobody, nobodyEither}, Strings{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = lookUp(c.servers, {"10.0.0.7", "10.0.0.8"}, 2, 60s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], c.want);
    EXPECT_EQ(got[1], c.want);
  }
}

TEST_F(PTRBatch, FloodsDoNotHoldIt) {
  // From the first question on, the server floods the batch until the batch returns (or a
  // safety limit passes): junk, the same from another port, or a costly reply to the question
  // that names nothing and is truncated, so it is not final and is read again each time (far
  // slower than it is sent). The batch still returns at its deadline, while the flood goes on.
  const auto junk = [](const std::string&) { return std::string(40, '\x5a'); };
  const auto costly = [](const std::string& q) {
    std::string r = pelloran::testing::selfAliasReply(q);
    r[2] |= 0x02;
    return r;
  };
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> make;
    From from;
  } cases[] = {
      {"junk", junk, From::Server},
      {"junk from another port", junk, From::OtherPort},
      {"costly replies", costly, From::Server},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::atomic<bool> returned{false}, outlasted{false};
    std::atomic<long> sent{0};
    // Far longer than the batch's budget, short enough that a batch held by the flood sees
    // it end before returning.
    const auto safety = core::Clock::now() + 10s;
    FakeDNSServer server([&](const std::string& q) {
      Reply r{c.make(q), c.from};
      r.repeatWhile = [&] {
        ++sent;
        if (core::Clock::now() < safety) return !returned.load();
        outlasted = true;
        return false;
      };
      return std::vector<Reply>{r};
    });
    auto got = lookUp({server.peer()}, {"10.0.0.7", "10.0.0.8"}, 2, 300ms);
    returned = true;
    for (const auto& [i, names] : got) EXPECT_EQ(names, Strings{}) << i;
    EXPECT_FALSE(outlasted) << "the batch returned only once the flood had stopped";
    EXPECT_GT(sent.load(), 0);
  }
}

TEST_F(PTRBatch, ABurstCountsOnlyWhatIsSent) {
  // The first server fails every question, a little later, with a reply that is slow to read (so
  // the replies to a whole window pile up and are read in one go), and then answers one in four
  // anyway: the second
  // server's queue fills with a window's worth of questions, some of them settled before their
  // turn, while its own window is empty. However many settled questions the queue holds, no more
  // than a burst goes to one server before the replies are read again.
  const auto lastOctet = [](const std::string& q) {
    size_t end = 0;
    const std::string name = core::readDNSName(q, core::kDNSHeaderSize, end);
    return std::stoi(name.substr(0, name.find('.')));
  };
  FakeDNSServer first([&](const std::string& q) {
    std::string slow = pelloran::testing::selfAliasReply(q);
    slow[2] |= 0x02;  // truncated, naming nothing: a failure
    std::vector<Reply> r{{slow}};
    if (lastOctet(q) % 4 == 0) r.push_back(ptrAnswer(q, "first.lan."));
    for (Reply& each : r) each.delay = 20ms;  // the whole window's replies leave together
    return r;
  });
  FakeDNSServer second([](const std::string&) { return std::vector<Reply>{}; });
  Strings ips;
  for (size_t i = 0; i < kPTRWindow; ++i) ips.push_back(addressOf(i));
  PTRBatchCounts counts;
  // Ended once the second server has been asked the questions the first left unanswered.
  auto [ctx, end] = core::withTimeout(Context::background(), 60s);
  std::thread watch([&] {
    second.waitForQuestions(kPTRWindow * 3 / 4, 60s);
    end();
  });
  lookUpPTRs(ctx, {first.peer(), second.peer()}, ips, [](size_t, Strings) {}, &counts);
  watch.join();
  EXPECT_GE(second.questions().size(), kPTRWindow * 3 / 4);
  EXPECT_GT(counts.largestTurn, 0u);
  EXPECT_LE(counts.largestTurn, kPTRSendBurst);
}

TEST_F(PTRBatch, EachQuestionHasItsOwnRandomID) {
  std::mutex mu;
  std::vector<std::uint16_t> ids;
  FakeDNSServer server([&](const std::string& q) {
    std::lock_guard<std::mutex> g(mu);
    ids.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(q[0]) << 8 |
                                             static_cast<unsigned char>(q[1])));
    return std::vector<Reply>{{responseTo(q, {}, kNXDomain)}};
  });
  constexpr size_t kAddresses = 2000;
  Strings ips;
  for (size_t i = 0; i < kAddresses; ++i)
    ips.push_back("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1));
  ASSERT_EQ(lookUp({server.peer()}, ips, kAddresses, 60s).size(), kAddresses);
  std::lock_guard<std::mutex> g(mu);
  ASSERT_EQ(ids.size(), kAddresses);
  // Distinct; one seen ID tells nothing of the next (IDs running on from a start would give
  // 1,999 steps of one); spread over the whole range (random IDs fill ~250 of 256 high bytes).
  EXPECT_EQ(std::set<std::uint16_t>(ids.begin(), ids.end()).size(), kAddresses);
  size_t steps = 0;
  std::set<int> high;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) steps += static_cast<std::uint16_t>(ids[i] - ids[i - 1]) == 1;
    high.insert(ids[i] >> 8);
  }
  EXPECT_LE(steps, 5u);
  EXPECT_GE(high.size(), 200u);
}

TEST_F(PTRBatch, HalfwayResendSkipsAServerThatFailedTheQuestion) {
  FakeDNSServer failing([](const std::string& q) {
    return std::vector<Reply>{{responseTo(q, {}, kServFail)}};
  });
  FakeDNSServer silent([](const std::string&) { return std::vector<Reply>{}; });
  EXPECT_TRUE(lookUp({failing.peer(), silent.peer()}, {"10.0.0.7"}, 1, 400ms).empty());
  ASSERT_TRUE(silent.waitForQuestions(2, 10s));
  EXPECT_EQ(failing.questions().size(), 1u);
  EXPECT_EQ(silent.questions().size(), 2u);
}

TEST_F(PTRBatch, SilentServerIsAskedOnceMoreHalfway) {
  FakeDNSServer server([](const std::string&) { return std::vector<Reply>{}; });
  EXPECT_TRUE(lookUp({server.peer(), server.peer()}, {"10.0.0.7", "10.0.0.8"}, 2, 200ms).empty());
  // Duplicate servers count once; each question went out twice, never more.
  ASSERT_TRUE(server.waitForQuestions(4, 10s));
  const Strings asked = server.questions();
  EXPECT_EQ(asked.size(), 4u);
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "7.0.0.10.in-addr.arpa."), 2);
}

TEST_F(PTRBatch, WhatCannotBeAskedIsSettledAtOnce) {
  // Not IPv4, or no server: settled without a name and nothing sent.
  FakeDNSServer server([](const std::string& q) { return std::vector<Reply>{ptrAnswer(q, "a.")}; });
  auto got = lookUp({server.peer()}, {"fe80::1", "10.0.0.1"}, 2, 30s);
  EXPECT_EQ(got[0], Strings{});
  EXPECT_EQ(got[1], Strings{"a."});
  EXPECT_EQ(lookUp({}, {"10.0.0.1", "10.0.0.2"}, 2, 30s).size(), 2u);
  EXPECT_EQ(server.questions().size(), 1u);
}

TEST_F(PTRBatch, IPv6ServersAreAsked) {
  // A router often hands out only its IPv6 address as the resolver, a link-local one among them;
  // that address needs its interface to be reached. One that cannot be reached costs no wait.
  const bool linkLocal =
      !pelloran::testing::underWine() &&
      pelloran::testing::run({"ip", "-6", "addr", "add", "fe80::53/64", "dev", "lo", "nodad"}) == 0;
  const auto answering = [](const std::string& q) {
    return std::vector<Reply>{ptrAnswer(q, "nas.lan.")};
  };
  FakeDNSServer loopback(answering, "::1");
  FakeDNSServer v4(answering);
  struct Case {
    std::string what;
    std::vector<core::Peer> servers;
    Strings want;
  };
  std::vector<Case> cases = {
      {"IPv6 only", {loopback.peer()}, Strings{"nas.lan."}},
      {"IPv6, then IPv4", {loopback.peer(), v4.peer()}, Strings{"nas.lan."}},
  };
  std::optional<FakeDNSServer> scoped;
  if (linkLocal) {
    scoped.emplace(answering, "fe80::53%lo");
    const int port = scoped->peer().port;
    cases.push_back({"link-local, zone by name", {{"fe80::53%lo", port}}, Strings{"nas.lan."}});
    cases.push_back({"link-local, zone by index", {{"fe80::53%1", port}}, Strings{"nas.lan."}});
    // Without its zone nothing reaches it: the next server answers, or none does.
    cases.push_back({"link-local without its zone", {{"fe80::53", port}}, Strings{}});
    cases.push_back(
        {"link-local without its zone, then IPv4", {{"fe80::53", port}, v4.peer()},
         Strings{"nas.lan."}});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = lookUp(c.servers, {"10.0.0.7", "10.0.0.8"}, 2, 30s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], c.want);
    EXPECT_EQ(got[1], c.want);
  }
  const Strings asked = loopback.questions();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), "7.0.0.10.in-addr.arpa."), 2);
  EXPECT_EQ(v4.questions().size(), linkLocal ? 2u : 0u);
}

TEST(IPv6ServerAddress, WhatThePlatformListsAsAPeersAddress) {
  const auto bytes = [](const char* text) { return *core::parseIPv6(text); };
  const struct {
    const char* address;
    std::uint32_t zone;
    std::string want;
  } cases[] = {
      {"fd82::1", 0, "fd82::1"},
      {"2001:db8::53", 7, "2001:db8::53"},  // a global address needs no zone
      {"fe80::1", 12, "fe80::1%12"},
      {"fe80::1", 0, ""},  // link-local, but no interface to reach it on
      {"::", 3, ""},
      {"fec0:0:0:ffff::1", 5, ""},  // what Windows lists when no server is configured
      {"fec0:0:0:ffff::2", 0, ""},
      {"fec0:0:0:ffff::3", 0, ""},
      {"fec0:0:0:ffff::4", 0, "fec0:0:0:ffff::4"},
      {"::1", 0, "::1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ipv6ServerAddress(bytes(c.address), c.zone), c.want) << c.address << "%" << c.zone;
}

TEST_F(PTRBatch, TenThousandAddressesWithAFewPromptNames) {
  constexpr size_t kAddresses = 10000;
  const std::set<size_t> prompt = {0, 2500, 5000, 7500, 9300, kAddresses - 1};
  std::set<std::string> promptNames;
  for (size_t p : prompt) promptNames.insert(ptrQuestionName(addressOf(p)));
  FakeDNSServer server([promptNames](const std::string& q) {
    size_t end = 0;
    const std::string name = core::readDNSName(q, core::kDNSHeaderSize, end);
    if (promptNames.count(name) == 0) return std::vector<Reply>{};  // silent
    return std::vector<Reply>{ptrAnswer(q, "dev-" + name)};
  });
  std::vector<std::string> ips;
  for (size_t i = 0; i < kAddresses; ++i) ips.push_back(addressOf(i));
  // Ended once the six are in. The questions to a silent server are paced so that all have gone
  // out by halfway: the budget sets the pace, here one that a loaded machine under sanitizers
  // still keeps up with. Wine sends only about 1,500 datagrams a second.
  const auto budget = pelloran::testing::underWine() ? 20s : 8s;
  auto got = lookUp({server.peer()}, ips, prompt.size(), budget);
  ASSERT_EQ(got.size(), prompt.size());
  for (size_t p : prompt) EXPECT_EQ(got[p], Strings{"dev-" + ptrQuestionName(addressOf(p))}) << p;
}

}  // namespace
}  // namespace pelloran::lanscan
