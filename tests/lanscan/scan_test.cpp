// The scan's steps with fake platform calls: order, own marks, vendors, and the host-name step
// with its deadline and abandoned look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "lanscan/reverse_dns.h"
#include "lanscan/scan.h"
#include "support/dns_messages.h"
#include "support/fake_dns_server.h"
#include "support/sandbox.h"

namespace pelloran::lanscan {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;

Device entry(std::string ip, std::string mac) {
  Device d;
  d.IP = std::move(ip);
  d.MAC = std::move(mac);
  return d;
}

// A gate that look-ups wait at; shared, so an abandoned look-up keeps it alive.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  int waiting = 0, mostWaiting = 0;
  int finished = 0;

  void release() {
    {
      std::lock_guard<std::mutex> g(mu);
      open = true;
    }
    cv.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> lock(mu);
    mostWaiting = std::max(mostWaiting, ++waiting);
    cv.notify_all();
    cv.wait(lock, [&] { return open; });
    --waiting;
  }
  bool waitForWaiting(int n, Clock::duration limit) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, limit, [&] { return waiting >= n; });
  }
  void markFinished() {
    {
      std::lock_guard<std::mutex> g(mu);
      ++finished;
    }
    cv.notify_all();
  }
  int finishedCount() {
    std::lock_guard<std::mutex> g(mu);
    return finished;
  }
  bool waitFinished(int n, Clock::duration limit) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, limit, [&] { return finished >= n; });
  }
};

TEST(ShortenHostname, Table) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"nas.local.", "nas"},
      {"nas.local", "nas"},
      {"tv.home.lan.", "tv"},
      {"tv.lan.home.", "tv"},  // suffixes in any order
      {"router.gateway.local.", "router"},
      {"router.local.gateway.", "router"},
      {"box.belkin", "box"},
      {"Printer.LAN.", "Printer"},  // DNS names ignore case
      {"NAS.Lan.HOME.", "NAS"},
      {"nas.lan.lan.", "nas"},
      {"lan.", "lan"},
      {"mylan.", "mylan"},
      {".local.", ""},
      {"nas..", "nas."},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(shortenHostname(in), want) << in;
}

TEST(AnnotateHostnames, NamesFromAnswersAndNothingFromFailures) {
  std::vector<Device> list = {entry("10.0.0.1", "a"), entry("10.0.0.2", "b"),
                              entry("10.0.0.3", "c"), entry("10.0.0.4", "d")};
  list[3].Hostname = "kept?";
  const ReverseLookup lookup = [](const Context&, const std::string& ip) {
    if (ip == "10.0.0.1") return std::vector<std::string>{"nas.local.", "other.name."};
    if (ip == "10.0.0.2") return std::vector<std::string>{".local."};
    if (ip == "10.0.0.4") return std::vector<std::string>{};
    return std::vector<std::string>{"Printer.LAN."};
  };
  annotateHostnames(Context::background(), list, lookup);
  EXPECT_EQ(list[0].Hostname, "nas");
  EXPECT_EQ(list[1].Hostname, "");
  EXPECT_EQ(list[2].Hostname, "Printer");
  EXPECT_EQ(list[3].Hostname, "");  // a failed look-up leaves the field empty
}

TEST(HostnameFromAnswer, CleanedShortenedAndNeverAnAddress) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"nas.local.", "other."}, "nas"},
      {{}, ""},
      {{"\u202Egnp.exe.lan."}, "gnp.exe"},  // shown as "exe.png" with the override
      {{"tv\x1b[2J\r\n.home."}, "tv[2J"},
      {{"nas.loc\u200Fal."}, "nas"},  // the mark hid a suffix
      {{"192.168.1.1."}, ""},         // would pass another device off as the router
      {{"192.168.1.1"}, ""},
      {{"10.0.0.7.local."}, ""},
      {{"192.168.1.1\u200E."}, ""},
      {{"192.168.1.1-nas."}, "192.168.1.1-nas"},
      {{"1.2.3."}, "1.2.3"},
      // An address once its suffixes, in any case and order, are gone.
      {{"10.0.0.9.LAN."}, ""},
      {{"10.0.0.9.lan.home."}, ""},
      {{"10.0.0.9.Home.LOCAL."}, ""},
      {{"NAS.LAN."}, "NAS"},
      // A first name that cannot be shown gives way to the next.
      {{".", "nas.lan."}, "nas"},
      {{"10.0.0.9.", "nas.lan."}, "nas"},
      {{".local.", "10.0.0.9.lan.", "tv.home."}, "tv"},
      {{".", "10.0.0.9."}, ""},
  };
  for (const auto& [names, want] : cases) EXPECT_EQ(hostnameFromAnswer(names), want) << want;
}

TEST(AnnotateHostnames, LookupsThatHangKeepNoLaterRecordWaiting) {
  // Every record but three hangs until all of them have been asked about at once: looked up on a
  // bounded set of workers that wait for their answers, the later ones would never be reached.
  constexpr int kDevices = 120;
  const std::set<int> prompt = {0, kDevices / 2, kDevices - 1};
  auto gate = std::make_shared<Gate>();
  std::vector<Device> list;
  for (int i = 0; i < kDevices; ++i) list.push_back(entry("10.0.0." + std::to_string(i), "m"));
  const ReverseLookup lookup = [gate, prompt](const Context&, const std::string& ip) {
    const int i = std::stoi(ip.substr(ip.rfind('.') + 1));
    if (prompt.count(i)) return std::vector<std::string>{"dev" + std::to_string(i) + ".lan."};
    gate->pass();
    return std::vector<std::string>{};
  };
  std::thread opener([gate] {
    // A safety net for a failing build only; the assertion below is on the count.
    gate->waitForWaiting(kDevices - 3, 20s);
    gate->release();
  });
  annotateHostnames(Context::background(), list, lookup);
  opener.join();
  EXPECT_EQ(gate->mostWaiting, kDevices - 3);
  for (int i : prompt) EXPECT_EQ(list[i].Hostname, "dev" + std::to_string(i)) << i;
}

TEST(AnnotateHostnames, LateAnswersChangeNothing) {
  auto gate = std::make_shared<Gate>();
  std::vector<Device> list = {entry("10.0.0.1", "a"), entry("10.0.0.2", "b")};
  const ReverseLookup lookup = [gate](const Context&, const std::string& ip) {
    if (ip == "10.0.0.1") return std::vector<std::string>{"fast.lan."};
    gate->pass();
    gate->markFinished();
    return std::vector<std::string>{"slow.lan."};
  };
  auto [ctx, end] = core::withCancel(Context::background());
  std::thread ender([gate, &end] {
    gate->waitForWaiting(1, 20s);  // the slow look-up is under way
    end();
  });
  // Ends once the context does, with the slow look-up still waiting.
  annotateHostnames(ctx, list, lookup);
  ender.join();
  // Let the abandoned look-up answer now, after the wait has ended.
  gate->release();
  ASSERT_TRUE(gate->waitFinished(1, 5s));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(list[1].Hostname, "");
}

TEST(AnnotateHostnames, AbandonedLookupsOutliveTheList) {
  auto gate = std::make_shared<Gate>();
  auto calls = std::make_shared<std::atomic<int>>(0);
  {
    std::vector<Device> list(20, entry("10.0.0.1", "a"));
    const ReverseLookup lookup = [gate, calls](const Context&, const std::string&) {
      ++*calls;
      gate->pass();
      gate->markFinished();
      return std::vector<std::string>{"late.local."};
    };
    auto [ctx, cancel] = core::withTimeout(Context::background(), 50ms);
    annotateHostnames(ctx, list, lookup);
    for (const auto& d : list) EXPECT_EQ(d.Hostname, "");
  }  // the list and the caller's function are gone; the workers must not need them
  gate->release();
  std::this_thread::sleep_for(50ms);  // a worker that took a record just before the end calls now
  EXPECT_TRUE(gate->waitFinished(calls->load(), 5s));
}

TEST(AnnotateHostnames, EmptyListStartsNothing) {
  std::vector<Device> list;
  std::atomic<int> calls{0};
  annotateHostnames(Context::background(), list, [&calls](const Context&, const std::string&) {
    ++calls;
    return std::vector<std::string>{};
  });
  EXPECT_EQ(calls.load(), 0);
}

// ---- the system's look-up and our own PTR questions side by side ----

using pelloran::testing::FakeDNSServer;

// A fake DNS server that answers each question from a table of question name → reply maker.
FakeDNSServer::Handler answering(std::function<std::string(const std::string& qname,
                                                           const std::string& query)> reply) {
  return [reply](const std::string& q) {
    size_t end = 0;
    const std::string r = reply(core::readDNSName(q, core::kDNSHeaderSize, end), q);
    return r.empty() ? std::vector<FakeDNSServer::Reply>{} : std::vector<FakeDNSServer::Reply>{{r}};
  };
}

std::string ptrTo(const std::string& query, const std::string& name) {
  return pelloran::testing::responseTo(query, {{"@", core::kDNSTypePTR, name}});
}

std::string nxdomain(const std::string& query) {
  return pelloran::testing::responseTo(query, {}, 3);
}

TEST(AnnotateHostnamesWithDNS, EitherWayNamesTheRecord) {
  PELLORAN_REQUIRE_SEALED();
  // Each record settles (a name, or none either way), so the step ends without a deadline.
  enum System { Hangs, Empty, Names };
  const struct {
    const char* what;
    std::string dnsName;  // empty: NXDOMAIN
    System system;
    const char* want;
  } cases[] = {
      {"DNS names it while the system's look-up hangs", "nas.lan.", Hangs, "nas"},
      {"only the system knows it (hosts file)", "", Names, "printer"},
      {"neither knows it", "", Empty, ""},
      {"the DNS name reads as an address", "10.0.0.9.", Empty, ""},
      {"the DNS name is cleaned for display", "\u202Egnp.exe.lan.", Empty, "gnp.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.dnsName;
    FakeDNSServer server(answering([name](const std::string&, const std::string& q) {
      return name.empty() ? nxdomain(q) : ptrTo(q, name);
    }));
    auto gate = std::make_shared<Gate>();
    const ReverseLookup system = [gate, s = c.system](const Context&, const std::string&) {
      if (s == Hangs) gate->pass();
      return s == Names ? std::vector<std::string>{"printer.local."} : std::vector<std::string>{};
    };
    std::vector<Device> list = {entry("10.0.0.7", "a")};
    annotateHostnames(Context::background(), list, system, {server.peer()});
    gate->release();
    EXPECT_EQ(list[0].Hostname, c.want);
  }
}

// A system look-up that notes which addresses it was asked about and how many ran at once.
struct CountingLookup {
  struct State {
    std::mutex mu;
    std::set<std::string> asked;
    int running = 0, mostRunning = 0;
  };
  std::shared_ptr<State> state = std::make_shared<State>();
  bool names = false;  // names every address ("sys-<last octet>.local."), else knows none

  ReverseLookup lookup() const {
    return [state = state, names = names](const Context&, const std::string& ip) {
      {
        std::lock_guard<std::mutex> g(state->mu);
        state->asked.insert(ip);
        state->mostRunning = std::max(state->mostRunning, ++state->running);
      }
      std::this_thread::sleep_for(20ms);  // long enough for look-ups to overlap
      {
        std::lock_guard<std::mutex> g(state->mu);
        --state->running;
      }
      if (!names) return std::vector<std::string>{};
      return std::vector<std::string>{"sys-" + ip.substr(ip.rfind('.') + 1) + ".local."};
    };
  }
};

TEST(AnnotateHostnamesWithDNS, SystemLookupsOnlyWhereOurQuestionsFindNoNameAndFewAtOnce) {
  PELLORAN_REQUIRE_SEALED();
  // Every system look-up the system cannot answer itself is one more question to the router our
  // own questions go to; run beside them for every record, they overran its forwarding limit.
  constexpr int kDevices = 400;
  const auto ipOf = [](int i) { return "10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1); };
  enum DNS { NamesAll, NamesEvenOnly, SilentForOdd, Silent, NoServer };
  const struct {
    const char* what;
    DNS dns;
    bool systemNames;
    bool askedOdd, askedEven;  // which records the system's look-up was asked about
    size_t mostAtOnce;
  } cases[] = {
      {"DNS names every record", NamesAll, false, false, false, 0},
      {"DNS has no name for the odd ones", NamesEvenOnly, false, true, false,
       kSystemLookupWindowBesideDNS},
      {"only the system knows the odd ones", NamesEvenOnly, true, true, false,
       kSystemLookupWindowBesideDNS},
      {"the DNS server is silent for the odd ones", SilentForOdd, true, true, false,
       kSystemLookupWindow},
      {"the DNS server is silent", Silent, true, true, true, kSystemLookupWindow},
      {"no DNS server", NoServer, true, true, true, kSystemLookupWindow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::map<std::string, int> byQuestion;
    for (int i = 0; i < kDevices; ++i) byQuestion[ptrQuestionName(ipOf(i))] = i;
    const DNS mode = c.dns;
    FakeDNSServer server(answering([byQuestion, mode](const std::string& qname,
                                                      const std::string& q) -> std::string {
      if (mode == Silent) return {};
      const int i = byQuestion.at(qname);
      if (mode == NamesEvenOnly && i % 2 == 1) return nxdomain(q);
      if (mode == SilentForOdd && i % 2 == 1) return {};
      return ptrTo(q, "dns-" + std::to_string(i) + ".lan.");
    }));
    CountingLookup system;
    system.names = c.systemNames;
    std::vector<Device> list;
    for (int i = 0; i < kDevices; ++i) list.push_back(entry(ipOf(i), "m"));
    std::vector<core::Peer> servers;
    if (c.dns != NoServer) servers.push_back(server.peer());
    annotateHostnames(Context::background(), list, system.lookup(), servers);
    std::lock_guard<std::mutex> g(system.state->mu);
    for (int i = 0; i < kDevices; ++i) {
      const bool odd = i % 2 == 1;
      EXPECT_EQ(system.state->asked.count(ipOf(i)), (odd ? c.askedOdd : c.askedEven) ? 1u : 0u)
          << i;
      std::string want;
      if (c.dns == NamesAll || ((c.dns == NamesEvenOnly || c.dns == SilentForOdd) && !odd)) {
        want = "dns-" + std::to_string(i);
      } else if (c.systemNames) {
        want = "sys-" + std::to_string(i % 200 + 1);
      }
      EXPECT_EQ(list[i].Hostname, want) << i;
    }
    EXPECT_LE(static_cast<size_t>(system.state->mostRunning), c.mostAtOnce);
  }
}

TEST(AnnotateHostnamesWithDNS, TenThousandRecordsWithAFewPromptNames) {
  PELLORAN_REQUIRE_SEALED();
  constexpr int kDevices = 10000;
  const std::set<int> prompt = {0, 2500, 5000, 7500, 9300, kDevices - 1};
  const auto ipOf = [](int i) {
    return "10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
  };
  std::map<std::string, std::string> names;  // question name → host name
  for (int p : prompt) names[ptrQuestionName(ipOf(p))] = "dev" + std::to_string(p) + ".lan.";
  // The prompt names at once, NXDOMAIN for the rest; the system knows none of them.
  FakeDNSServer server(answering([names](const std::string& qname, const std::string& q) {
    const auto it = names.find(qname);
    return it == names.end() ? nxdomain(q) : ptrTo(q, it->second);
  }));
  std::vector<Device> list;
  for (int i = 0; i < kDevices; ++i) list.push_back(entry(ipOf(i), "m"));
  // A deadline far off, only so that a datagram lost on a loaded machine is asked again at
  // halfway rather than waited for forever.
  auto [ctx, cancel] = core::withTimeout(Context::background(), 60s);
  annotateHostnames(ctx, list,
                    [](const Context&, const std::string&) { return std::vector<std::string>{}; },
                    {server.peer()});
  for (int i = 0; i < kDevices; ++i) {
    if (prompt.count(i)) {
      EXPECT_EQ(list[i].Hostname, "dev" + std::to_string(i)) << i;
    } else {
      ASSERT_EQ(list[i].Hostname, "") << i;
    }
  }
  // Every address was asked about (a slow run may ask some twice).
  const auto asked = server.questions();
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), static_cast<size_t>(kDevices));
}

TEST(AnnotateHostnamesWithDNS, NamesThatReadAsAnAddressAreNeverShown) {
  PELLORAN_REQUIRE_SEALED();
  // PTR answers that would show as "192.168.1.1" (the router, as like as not) beside a blank or
  // an invisible character, or in lookalike digits and dots; then real names, shown as before.
  const struct {
    const char* what;
    std::string ptr;
    const char* shown;  // empty: no name, the vendor and MAC tail stand in
  } cases[] = {
      {"blank before the root dot", "192.168.1.1 .", ""},
      {"blank in front", " 192.168.1.1.", ""},
      {"tab", "192.168.1.1\t.", ""},
      {"no-break space", "192.168.1.1\u00a0.", ""},
      {"narrow no-break space", "192.168.1.1\u202f.", ""},
      {"en quad, hair space", "192.168.1.1\u2000\u200a.", ""},
      {"ideographic space", "192.168.1.1\u3000.", ""},
      {"braille blank", "192.168.1.1\u2800.", ""},
      {"hangul filler", "192.168.1.1\u3164.", ""},
      {"zero-width space", "192.168.1.1\u200b.", ""},
      {"zero-width joiner and non-joiner", "192.\u200d168.1.1\u200c.", ""},
      {"word joiner", "192.168\u2060.1.1.", ""},
      {"invisible times", "192.168.1.1\u2062.", ""},
      {"byte order mark", "\ufeff192.168.1.1.", ""},
      {"soft hyphen", "192.168.1.1\u00ad.", ""},
      {"combining grapheme joiner", "192.168.1.1\u034f.", ""},
      {"mongolian vowel separator", "192.168.1.1\u180e.", ""},
      {"variation selector", "192.168.1.1\ufe0f.", ""},
      {"tag characters", "192.168.1.1\U000E0072\U000E007F.", ""},
      {"line separator", "192.168.1.1\u2028.", ""},
      {"hidden before a suffix", "192.168.1.1\u200b.lan.", ""},
      {"blank before a suffix", "192.168.1.1 .local.", ""},
      {"fullwidth digits and dots", "\uff11\uff19\uff12\uff0e\uff11\uff16\uff18\uff0e\uff11\uff0e\uff11.", ""},
      {"fullwidth digits, ASCII dots", "\uff11\uff19\uff12.\uff11\uff16\uff18.\uff11.\uff11.", ""},
      {"ideographic full stops", "192\u3002168\u3002" "1\u3002" "1.", ""},
      {"halfwidth ideographic full stops", "192\uff61168\uff61" "1\uff61" "1.", ""},
      {"one dot leaders", "192\u2024" "168\u2024" "1\u2024" "1.", ""},
      {"a lookalike root dot", "192.168.1.1\u3002.", ""},
      {"monospace mathematical digits", "\U0001D7F7\U0001D7FF\U0001D7F8.168.1.1.", ""},
      {"leading zeros", "192.168.001.001.", ""},
      {"a combining dot below", "192.168.1.1\u0323.", ""},
      {"all of it", "\u00a0\uff11\u200b92\uff0e168.\u00ad001\u3002\ufeff1 .", ""},
      {"plain address", "10.0.0.9.", ""},
      {"only invisible", "\u200b\u2060.", ""},
      {"a real name", "router.lan.", "router"},
      {"digits in a name", "printer-192.", "printer-192"},
      {"an address inside a longer name", "192.168.1.1-nas.", "192.168.1.1-nas"},
      {"an address with a port", "192.168.1.1:80.", "192.168.1.1:80"},
      {"three parts", "192.168.1.", "192.168.1"},
      {"no address at all", "10.0.0.256.", "10.0.0.256"},
      {"blanks inside a name stay", "living\u00a0room tv.", "living\u00a0room tv"},
      {"fullwidth digits in a name", "\uff11\u53f7\u6a5f.", "\uff11\u53f7\u6a5f"},
      {"combining marks stay in a name", "cafe\u0301.lan.", "cafe\u0301"},
      {"invisible dropped from a name", "nas\u200b.lan.", "nas"},
      {"blanks at the ends trimmed", "\u3000tv .home.", "tv"},
  };
  std::map<std::string, std::string> ptrs;  // question name → answer
  std::vector<Device> list;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string ip = "10.0.1." + std::to_string(i + 1);
    ptrs[ptrQuestionName(ip)] = cases[i].ptr;
    list.push_back(entry(ip, "00:1a:2b:3c:4d:5e"));
    list.back().Vendor = "Acme";
  }
  FakeDNSServer server(answering([ptrs](const std::string& qname, const std::string& q) {
    return ptrTo(q, ptrs.at(qname));
  }));
  annotateHostnames(Context::background(), list,
                    [](const Context&, const std::string&) { return std::vector<std::string>{}; },
                    {server.peer()});
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const std::string shown = cases[i].shown;
    EXPECT_EQ(list[i].DisplayName(), shown.empty() ? "Acme 4d:5e" : shown);
    if (shown.empty()) {
      EXPECT_EQ(list[i].Hostname, "");
    }
  }
  // Each asked (a slow run may ask some twice).
  const auto asked = server.questions();
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), std::size(cases));
}

// ---- the whole scan ----

struct FakePlatform {
  std::vector<Device> arp;
  std::set<std::string> own;
  std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
  std::map<std::string, std::string> names;
  std::shared_ptr<Gate> hang;  // when set, every look-up waits here
  std::vector<Device> self;    // this machine's records, given whatever the ARP entries
  // The ARP entries the step for this machine's records was given.
  std::shared_ptr<std::vector<Device>> selfAskedWith = std::make_shared<std::vector<Device>>();

  // What the steps saw, for order: when the local steps ended, the look-ups' deadline.
  struct Seen {
    std::mutex mu;
    Clock::time_point localEnded{};
    std::optional<Clock::time_point> lookupDeadline;
  };
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();

  ScanSteps steps() const {
    ReverseLookup lookup = [lookups = lookups, names = names, hang = hang, seen = seen](
                               const Context& ctx, const std::string& ip) {
      ++*lookups;
      {
        std::lock_guard<std::mutex> g(seen->mu);
        seen->lookupDeadline = ctx.deadline();
      }
      if (hang) {
        hang->pass();
        hang->markFinished();
      }
      const auto it = names.find(ip);
      return it == names.end() ? std::vector<std::string>{} : std::vector<std::string>{it->second};
    };
    return {[arp = arp](const Context&) { return arp; },
            [own = own, seen = seen] {
              std::lock_guard<std::mutex> g(seen->mu);
              seen->localEnded = Clock::now();
              return own;
            },
            [lookup](const Context& c, std::vector<Device>& list) {
              annotateHostnames(c, list, lookup);
            },
            [self = self, asked = selfAskedWith](const std::vector<Device>& table) {
              *asked = table;
              return self;
            }};
  }
};

TEST(ScanWith, VendorsOwnMarksNamesMergeAndOrder) {
  FakePlatform p;
  p.arp = {entry("192.168.1.40", "b8:27:eb:0a:0b:0c"), entry("192.168.1.23", "00:11:32:aa:bb:cc"),
           entry("192.168.1.1", "02:00:00:00:00:01"), entry("192.168.1.41", "b8:27:eb:0a:0b:0c")};
  p.own = {"192.168.1.23", "10.0.0.5"};
  p.names = {{"192.168.1.41", "pi.home."}, {"192.168.1.1", "router.gateway."}};
  const auto list = scanWith(Context::background(), p.steps());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].IP, "192.168.1.1");
  EXPECT_EQ(list[0].Vendor, "");  // locally administered
  EXPECT_EQ(list[0].Hostname, "router");
  EXPECT_FALSE(list[0].IsSelf);
  EXPECT_EQ(list[1].IP, "192.168.1.23");
  EXPECT_EQ(list[1].Vendor, "Synology Incorporated");
  EXPECT_TRUE(list[1].IsSelf);
  EXPECT_EQ(list[2].IP, "192.168.1.40");  // the first line's address ...
  EXPECT_EQ(list[2].Hostname, "pi");      // ... with the second line's name
  EXPECT_EQ(list[2].Vendor, "Raspberry Pi Foundation");
  EXPECT_EQ(p.lookups->load(), 4);
}

TEST(ScanWith, ThisMachineJoinsOnceSortedInAndIsNotLookedUp) {
  Device me = entry("192.168.1.23", "00:11:32:aa:bb:cc");
  me.Hostname = "my-laptop";
  me.IsSelf = true;
  const struct {
    const char* name;
    std::vector<Device> arp;
    std::vector<std::string> ips;
  } cases[] = {
      {"between the others", {entry("192.168.1.40", "b8:27:eb:0a:0b:0c"),
                              entry("192.168.1.1", "02:00:00:00:00:01")},
       {"192.168.1.1", "192.168.1.23", "192.168.1.40"}},
      // A table that lists the own address after all: one record, the table's, marked and named.
      {"already listed", {entry("192.168.1.23", "00:11:32:aa:bb:cc"),
                          entry("192.168.1.1", "02:00:00:00:00:01")},
       {"192.168.1.1", "192.168.1.23"}},
      {"listed with another MAC", {entry("192.168.1.23", "02:00:00:00:00:23")},
       {"192.168.1.23"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform p;
    p.arp = c.arp;
    p.own = {"192.168.1.23"};
    p.self = {me};
    p.names = {{"192.168.1.23", "answered.lan."}};
    const auto list = scanWith(Context::background(), p.steps());
    std::vector<std::string> ips;
    for (const Device& d : list) ips.push_back(d.IP);
    EXPECT_EQ(ips, c.ips);
    EXPECT_EQ(p.selfAskedWith->size(), c.arp.size());
    const auto mine = std::find_if(list.begin(), list.end(),
                                   [](const Device& d) { return d.IP == "192.168.1.23"; });
    ASSERT_NE(mine, list.end());
    EXPECT_TRUE(mine->IsSelf);
    // A listed address keeps the table's MAC, and the vendor and look-up answer that go with it.
    const bool listed = c.arp[0].IP == me.IP;
    EXPECT_EQ(mine->MAC, listed ? c.arp[0].MAC : me.MAC);
    EXPECT_EQ(mine->Vendor, mine->MAC == me.MAC ? "Synology Incorporated" : "");
    EXPECT_EQ(mine->Hostname, listed ? "answered" : "my-laptop");
    EXPECT_EQ(p.lookups->load(), static_cast<int>(c.arp.size()));
    for (const Device& d : list) {
      if (&d != &*mine) {
        EXPECT_FALSE(d.IsSelf) << d.IP;
      }
    }
  }
}

TEST(ScanWith, NoInterfaceListMarksNoDevice) {
  FakePlatform p;
  p.arp = {entry("192.168.1.23", "00:11:32:aa:bb:cc")};
  const auto list = scanWith(Context::background(), p.steps());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].IsSelf);
}

TEST(ScanWith, EmptyARPTableStartsNoLookup) {
  FakePlatform p;
  p.own = {"192.168.1.23"};
  EXPECT_TRUE(scanWith(Context::background(), p.steps()).empty());
  EXPECT_EQ(p.lookups->load(), 0);
}

TEST(ScanWith, LookupsStillWaitingAtTheBudgetsEndNameNothing) {
  FakePlatform p;
  p.arp = {entry("10.0.0.1", "00:11:32:00:00:01"), entry("10.0.0.2", "00:11:32:00:00:02")};
  p.names = {{"10.0.0.1", "a.lan."}, {"10.0.0.2", "b.lan."}};
  p.hang = std::make_shared<Gate>();
  const auto list = scanWith(Context::background(), p.steps());
  // The scan returned while the look-ups were still waiting for an answer.
  EXPECT_EQ(p.hang->finishedCount(), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Hostname, "");
  EXPECT_EQ(list[1].Hostname, "");
  p.hang->release();
}

TEST(ScanWith, LookupsEndAtTheBudgetOrTheCallersEarlierDeadline) {
  struct Case {
    const char* name;
    std::optional<Clock::duration> caller;
  } cases[] = {{"no deadline of the caller's", std::nullopt},
               {"a later one", 10s},
               {"an earlier one", 800ms}};
  for (const auto& c : cases) {
    FakePlatform p;
    p.arp = {entry("10.0.0.1", "00:11:32:00:00:01")};
    auto [ctx, cancel] = c.caller ? core::withTimeout(Context::background(), *c.caller)
                                  : core::withCancel(Context::background());
    scanWith(ctx, p.steps());
    std::lock_guard<std::mutex> g(p.seen->mu);
    ASSERT_TRUE(p.seen->lookupDeadline) << c.name;
    // The budget starts once the local steps have ended, and the caller's deadline still holds.
    const auto budgetEnd = p.seen->localEnded + kHostnameBudget;
    if (ctx.deadline() && *ctx.deadline() < budgetEnd) {
      EXPECT_EQ(*p.seen->lookupDeadline, *ctx.deadline()) << c.name;
    } else {
      EXPECT_GE(*p.seen->lookupDeadline, budgetEnd) << c.name;
    }
  }
}

}  // namespace
}  // namespace pelloran::lanscan
