// The PTR batch against a fake DNS server on loopback: which replies count, what settles a
// question, servers that fail or stay silent, and a long list with a few prompt names in it.
#include "lanscan/reverse_dns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "core/dns_wire.h"
#include "support/dns_messages.h"
#include "support/fake_dns_server.h"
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
      {"SERVFAIL from the only server",
       [](const std::string& q) { return std::vector<Reply>{{responseTo(q, {}, kServFail)}}; },
       Strings{}},
      {"REFUSED from the only server",
       [](const std::string& q) { return std::vector<Reply>{{responseTo(q, {}, kRefused)}}; },
       Strings{}},
      {"NOERROR without a record", [](const std::string& q) { return std::vector<Reply>{{responseTo(q, {})}}; },
       Strings{}},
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDNSServer server(c.reply);
    // The budget only ends the silent case; every other one ends when its question settles.
    auto got = lookUp({server.peer()}, {"10.0.0.7"}, 1, c.want ? 30s : 300ms);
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
  const struct {
    const char* what;
    int rcode;  // -1: silent
  } cases[] = {{"SERVFAIL", kServFail}, {"REFUSED", kRefused}, {"silent", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDNSServer first([rcode = c.rcode](const std::string& q) {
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

std::string addressOf(size_t i) {
  return "10." + std::to_string((i >> 16) & 0xFF) + "." + std::to_string((i >> 8) & 0xFF) + "." +
         std::to_string(i & 0xFF);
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
  // Ended once the six are in; the long budget is only a safety net.
  auto got = lookUp({server.peer()}, ips, prompt.size(), 60s);
  ASSERT_EQ(got.size(), prompt.size());
  for (size_t p : prompt) EXPECT_EQ(got[p], Strings{"dev-" + ptrQuestionName(addressOf(p))}) << p;
}

}  // namespace
}  // namespace pelloran::lanscan
