// Resolver discovery: the Windows command texts and parsers over a scripted runner, the Linux
// order over fixture files, and the real command runner's bounds.
#include "network/dns_servers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#ifndef _WIN32
#include "hung_command.h"
#endif

namespace pelloran::network {
namespace {

using namespace std::chrono_literals;
using core::Context;
using Strings = std::vector<std::string>;

// Plays back one scripted answer per command and records the commands.
struct ScriptedRunner {
  // Answers are consumed front first. Once they run out, every further command fails with exit
  // status 1 and no output.
  std::deque<core::CommandResult> answers;
  std::vector<HiddenCommand> seen;
  CommandRunner runner() {
    return [this](const Context&, const HiddenCommand& c) {
      seen.push_back(c);
      if (answers.empty()) return core::CommandResult{"", core::Error{"exit status 1"}};
      auto a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

// The result of a command that succeeded with the given output.
core::CommandResult ok(std::string out) {
  return {std::move(out), std::nullopt};
}
// A failed command that may still have printed something. The cases below check that such output
// is ignored.
core::CommandResult failed(std::string out = "") {
  return {std::move(out), core::Error{"exit status 1"}};
}

// Only single quotation marks are doubled: the ASCII apostrophe and U+2018 to U+201B. Double
// quotation marks pass unchanged.
TEST(PowershellEscape, DoublesEverySingleQuoteCharacter) {
  EXPECT_EQ(powershellEscape("Ethernet"), "Ethernet");
  EXPECT_EQ(powershellEscape("Bob's Wi-Fi"), "Bob''s Wi-Fi");
  EXPECT_EQ(powershellEscape("''"), "''''");
  EXPECT_EQ(powershellEscape("Bob\u2019s \u2018x\u201a\u201b"),
            "Bob\u2019\u2019s \u2018\u2018x\u201a\u201a\u201b\u201b");
  EXPECT_EQ(powershellEscape("\u201c\u201d"), "\u201c\u201d");  // double quotes stay
}

TEST(ResolversViaCommands, ApostropheAndCRLFAdapterName) {
  ScriptedRunner r;
  // The adapter name arrives with CRLF and is trimmed. Blank PowerShell server output then leads
  // on to netsh.
  r.answers = {ok("Bob's Wi-Fi\r\n"), ok("\r\n"), ok("DNS servers: 10.0.0.1\r\n")};
  EXPECT_EQ(resolversViaCommands(Context::background(), r.runner()), Strings{"10.0.0.1"});
  ASSERT_EQ(r.seen.size(), 3u);
  EXPECT_EQ(r.seen[0].args,
            (Strings{"-NoProfile", "-Command",
                     "(Get-NetRoute -DestinationPrefix '0.0.0.0/0' | Sort-Object -Property "
                     "RouteMetric | Select-Object -First 1 -ExpandProperty InterfaceAlias)"}));
  // PowerShell receives the name quoted with its apostrophe doubled.
  EXPECT_EQ(r.seen[1].args,
            (Strings{"-NoProfile", "-Command",
                     "Get-DnsClientServerAddress -AddressFamily IPv4 -InterfaceAlias 'Bob''s "
                     "Wi-Fi' | Select-Object -ExpandProperty ServerAddresses"}));
  // netsh receives the name raw as one argument, with no quoting.
  EXPECT_EQ(r.seen[2].args,
            (Strings{"interface", "ipv4", "show", "dnsservers", "name=Bob's Wi-Fi"}));
  EXPECT_EQ(r.seen[0].program, systemProgramPath("powershell"));
  EXPECT_EQ(r.seen[2].program, systemProgramPath("netsh"));
}

TEST(ResolversViaCommands, OrderOfFallbacks) {
  struct Case {
    const char* name;
    std::deque<core::CommandResult> answers;
    Strings want;
    size_t commands;
  } cases[] = {
      {"no adapter", {failed("Ethernet")}, {}, 1},
      {"adapter prints blanks", {ok(" \r\n")}, {}, 1},
      {"powershell lists two",
       {ok("Ethernet"), ok("192.168.1.1\r\n8.8.8.8\r\n")},
       {"192.168.1.1", "8.8.8.8"},
       2},
      {"powershell fails, netsh answers",
       {ok("Ethernet"), failed("1.1.1.1"), ok("x: 9.9.9.9")},
       {"9.9.9.9"},
       3},
      {"both fail", {ok("Ethernet"), ok(""), failed("Servers: 1.1.1.1")}, {}, 3},
      {"netsh has nothing usable", {ok("Ethernet"), ok(""), ok("No servers\r\n")}, {}, 3},
  };
  for (auto& c : cases) {
    ScriptedRunner r;
    r.answers = c.answers;
    EXPECT_EQ(resolversViaCommands(Context::background(), r.runner()), c.want) << c.name;
    EXPECT_EQ(r.seen.size(), c.commands) << c.name;
  }
}

// Commands marked to hang block until their context ends, as a real one blocks until killed.
struct HangingRunner {
  // A nullopt entry blocks until the context ends. Once the list runs out, commands fail at once.
  std::deque<std::optional<core::CommandResult>> answers;  // nullopt: hangs
  std::vector<HiddenCommand> seen;
  std::vector<bool> liveAtStart;
  std::vector<std::optional<core::Clock::time_point>> deadlines;
  CommandRunner runner() {
    return [this](const Context& ctx, const HiddenCommand& c) {
      seen.push_back(c);
      liveAtStart.push_back(!ctx.done());
      deadlines.push_back(ctx.deadline());
      std::optional<core::CommandResult> a = core::CommandResult{"", core::Error{"exit status 1"}};
      if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
      }
      if (a) return *a;
      std::mutex mu;
      std::condition_variable cv;
      std::unique_lock<std::mutex> lock(mu);
      // The predicate is never true, so the wait returns only when the context is done.
      ctx.wait(lock, cv, [] { return false; });
      // A hung command returns the context's error, just as a killed process would.
      return core::CommandResult{"", ctx.err()};
    };
  }
};

// Discovery runs with a 200 ms budget. A hung PowerShell command ends at PowerShell's share, so
// netsh still starts with a live context.
TEST(ResolversViaCommands, HungCommandEndsWithTheBudgetAndNetshKeepsItsShare) {
  constexpr auto hangs = std::nullopt;
  struct Case {
    const char* name;
    std::deque<std::optional<core::CommandResult>> answers;
    Strings want;
    size_t commands;
  } cases[] = {
      // netsh needs the adapter's name: nothing more to try.
      {"adapter query hangs", {hangs}, {}, 1},
      {"server query hangs, netsh answers",
       {ok("Ethernet"), hangs, ok("x: 9.9.9.9")},
       {"9.9.9.9"},
       3},
      {"netsh hangs", {ok("Ethernet"), ok(""), hangs}, {}, 3},
  };
  for (auto& c : cases) {
    HangingRunner r;
    r.answers = c.answers;
    EXPECT_EQ(resolversViaCommands(Context::background(), r.runner(), 200ms), c.want) << c.name;
    ASSERT_EQ(r.seen.size(), c.commands) << c.name;
    if (c.commands == 3) {
      EXPECT_EQ(r.seen[2].program, systemProgramPath("netsh")) << c.name;
      EXPECT_TRUE(r.liveAtStart[2]) << c.name;  // PowerShell left netsh time
    }
  }
}

TEST(DiscoveryBudget, EveryCommandRunsInsideIt) {
  // PowerShell's commands end where netsh's share begins; netsh and resolvectl get the rest.
  const auto shell = kDiscoveryBudget - kDiscoveryBudget / kNetshShareDivisor;
  {
    HangingRunner r;
    r.answers = {ok("Ethernet"), ok(""), ok("")};
    const auto before = core::Clock::now();
    resolversViaCommands(Context::background(), r.runner());
    const auto after = core::Clock::now();
    ASSERT_EQ(r.deadlines.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      // The first two commands, PowerShell's, must end at start plus shell. The third, netsh, may
      // use the whole budget from the start.
      const auto share = i < 2 ? shell : core::Clock::duration(kDiscoveryBudget);
      ASSERT_TRUE(r.deadlines[i]) << i;
      EXPECT_GE(*r.deadlines[i], before + share) << i;
      EXPECT_LE(*r.deadlines[i], after + share) << i;
    }
  }
  {
    HangingRunner r;
    r.answers = {failed()};
    const auto none = [](const std::string&) { return std::optional<std::string>(); };
    const auto before = core::Clock::now();
    // Without route or resolv.conf files, only resolvectl runs, and it gets the full budget.
    resolversLinux(Context::background(), {none, r.runner()});
    const auto after = core::Clock::now();
    ASSERT_EQ(r.deadlines.size(), 1u);
    ASSERT_TRUE(r.deadlines[0]);
    EXPECT_GE(*r.deadlines[0], before + kDiscoveryBudget);
    EXPECT_LE(*r.deadlines[0], after + kDiscoveryBudget);
  }
  // A caller's earlier deadline still applies.
  HangingRunner r;
  r.answers = {failed()};
  auto [ctx, cancel] = core::withTimeout(Context::background(), 1s);
  resolversLinux(ctx,
                 {[](const std::string&) { return std::optional<std::string>(); }, r.runner()});
  ASSERT_EQ(r.deadlines.size(), 1u);
  // The runner sees exactly the caller's one-second deadline rather than the discovery budget.
  EXPECT_EQ(r.deadlines[0], ctx.deadline());
}

TEST(ParsePowerShellServers, TrimsPiecesAndKeepsOrderAndDuplicates) {
  // Each CRLF-separated piece is trimmed and blank pieces are dropped. Repeats and order are kept.
  EXPECT_EQ(parsePowerShellServers("\r\n 192.168.1.1\r\n\r\n8.8.8.8 \r\n192.168.1.1\r\n"),
            (Strings{"192.168.1.1", "8.8.8.8", "192.168.1.1"}));
  EXPECT_EQ(parsePowerShellServers("  \r\n "), Strings{});
}

TEST(ParseNetshServers, LabelledAndBareLines) {
  const std::string out =
      "\r\n"
      "Configuration for interface \"Wi-Fi\"\r\n"
      "    DNS servers configured through DHCP:  192.168.1.1\r\n"
      "                                          8.8.4.4\r\n"
      "    Register with which suffix:           Primary only\r\n"
      "    Statically Configured DNS Servers:    192.168.1.1\r\n"
      "no colon in these words\r\n"
      ":10.1.1.1\r\n"
      "Odd: ...\r\n"
      "  999.300.1.1  \r\n"
      "Leading zeros: 010.000.000.001\r\n"
      "  010.0.0.1\r\n"
      "Time 12:30:45.1.2\r\n";
  // Only addresses as core::parseIPv4 reads them: the rest could never be dialled.
  EXPECT_EQ(parseNetshServers(out), (Strings{"192.168.1.1", "8.8.4.4", "192.168.1.1"}));
  EXPECT_EQ(parseNetshServers(""), Strings{});
}

TEST(DefaultRouteInterface, LowestMetricDefaultThatIsUp) {
  // eth0 wins with metric 100 over wlan0's 600. down0's metric 1 lacks the up flag 0001. The last
  // eth0 row has a non-zero destination, so it is not a default route.
  const std::string route =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "down0\t00000000\t0100000A\t0002\t0\t0\t1\t00000000\t0\t0\t0\n"
      "eth0\t0000000A\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  EXPECT_EQ(defaultRouteInterface(route), "eth0");
  // A table holding only its header line has no default route and gives an empty name.
  EXPECT_EQ(defaultRouteInterface(route.substr(0, route.find('\n') + 1)), "");
}

TEST(ParseResolvectlDNS, InterfaceThenGlobalIPv4Only) {
  // For eth0, the link-local fe80 address is skipped and ":53" is stripped from 10.0.0.2. The
  // "eth0.5" link does not match eth0. wlan0's empty link falls back to the Global servers, with
  // the "#dns.quad9.net" name removed.
  const std::string out =
      "Global: 9.9.9.9#dns.quad9.net\n"
      "Link 2 (eth0): 10.0.0.1 fe80::1%eth0 10.0.0.2:53\n"
      "Link 3 (wlan0):\n"
      "Link 4 (eth0.5): 172.16.0.1\n";
  EXPECT_EQ(parseResolvectlDNS(out, "eth0"), (Strings{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(parseResolvectlDNS(out, "wlan0"), Strings{"9.9.9.9"});
  EXPECT_EQ(parseResolvectlDNS("Global:\nLink 2 (eth0): fe80::1\n", "eth0"), Strings{});
}

// resolv.conf names only the local stub 127.0.0.53. resolvectl's upstream servers for the
// default-route interface are preferred when it lists any. Otherwise the stub itself is returned.
TEST(ResolversLinux, PrefersResolvedUpstreamOverTheStub) {
  const std::string route =
      "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n";
  const std::string stub = "nameserver 127.0.0.53\noptions edns0\n";
  const auto files = [&](const std::string& p) -> std::optional<std::string> {
    if (p == "/proc/net/route") return route;
    if (p == "/etc/resolv.conf") return stub;
    return std::nullopt;
  };
  struct Case {
    const char* name;
    core::CommandResult resolvectl;
    Strings want;
  } cases[] = {
      {"resolved names the upstream",
       ok("Global:\nLink 2 (eth0): 10.0.0.1 10.0.0.2\n"),
       {"10.0.0.1", "10.0.0.2"}},
      {"resolved not running", failed(), {"127.0.0.53"}},
      {"resolved knows nothing", ok("Global:\nLink 2 (eth0):\n"), {"127.0.0.53"}},
  };
  for (auto& c : cases) {
    ScriptedRunner r;
    r.answers = {c.resolvectl};
    EXPECT_EQ(resolversLinux(Context::background(), {files, r.runner()}), c.want) << c.name;
    ASSERT_EQ(r.seen.size(), 1u);
    EXPECT_EQ(r.seen[0].args, Strings{"dns"});
  }
  ScriptedRunner none;
  const auto nothing = [](const std::string&) { return std::optional<std::string>(); };
  // With no files and no scripted answers, nothing is found and an empty list results.
  EXPECT_EQ(resolversLinux(Context::background(), {nothing, none.runner()}), Strings{});
}

#ifndef _WIN32
TEST(ResolversLinux, HungResolvectlIsKilledAndResolvConfAnswers) {
  testing::HungCommand resolvectl("resolvectl");
  ASSERT_TRUE(resolvectl.ready());
  const auto files = [](const std::string& p) -> std::optional<std::string> {
    if (p == "/etc/resolv.conf") return "nameserver 10.9.0.1\n";
    return std::nullopt;
  };
  // The discovery's context ends once the stand-in is known to run, as its budget would end it.
  auto [ctx, endDiscovery] = core::withCancel(Context::background());
  pid_t standin = 0;
  std::thread latch([&] {
    standin = resolvectl.awaitStart();
    endDiscovery();
  });
  const Strings got = resolversLinux(ctx, {files, runHidden});
  resolvectl.wake();  // should it never have started
  latch.join();
  EXPECT_EQ(got, Strings{"10.9.0.1"});
  ASSERT_GT(standin, 0);
  EXPECT_TRUE(testing::HungCommand::gone(standin));  // killed and reaped, not left behind
}

// Only stdout is captured. A non-zero exit and a missing program both report errors. A 200 ms
// deadline ends a 30 s sleep with the context's error.
TEST(RunHidden, StdoutOnlyFailureOnExitAndBoundedByContext) {
  const auto r =
      runHidden(Context::background(), hiddenCmd("sh", {"-c", "echo out; echo err >&2"}));
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.output, "out\n");
  EXPECT_TRUE(runHidden(Context::background(), hiddenCmd("sh", {"-c", "exit 3"})).err);
  EXPECT_TRUE(runHidden(Context::background(), hiddenCmd("no-such-program-here", {})).err);
  auto [ctx, cancel] = core::withTimeout(Context::background(), 200ms);
  const auto slow = runHidden(ctx, hiddenCmd("sleep", {"30"}));
  ASSERT_TRUE(slow.err);
  EXPECT_EQ(slow.err->message, "context deadline exceeded");
}
#else
// Windows programs are resolved to full paths in the system directory rather than searched for on
// PATH.
TEST(HiddenCmd, SystemDirectoryPaths) {
  EXPECT_NE(hiddenCmd("powershell", {}).program.find("\\WindowsPowerShell\\v1.0\\powershell.exe"),
            std::string::npos);
  EXPECT_NE(hiddenCmd("netsh", {}).program.find("\\netsh.exe"), std::string::npos);
}
#endif

}  // namespace
}  // namespace pelloran::network
