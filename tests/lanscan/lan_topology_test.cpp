// The whole scan on a LAN of three hosts built by scripts/lan-topology: real ARP entries from
// pings, vendors from the embedded table, a name from the namespace's hosts file, a resolver
// that never answers, and this machine's own record from its interfaces. Skipped anywhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lanscan/lanscan.h"
#include "lanscan/scan.h"
#include "lanscan/this_machine.h"
#include "support/sandbox.h"
#include "support/timing.h"

namespace pelloran::lanscan {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;

struct Lan {
  std::string homeIP, homeMAC;
  std::map<std::string, std::string> hosts;  // ip -> mac
};

bool onLan(Lan* lan) {
  const char* ip = std::getenv("PELLORAN_LAN_HOME_IP");
  const char* mac = std::getenv("PELLORAN_LAN_HOME_MAC");
  const char* hosts = std::getenv("PELLORAN_LAN_HOSTS");
  if (!ip || !mac || !hosts) return false;
  lan->homeIP = ip;
  lan->homeMAC = mac;
  std::istringstream words(hosts);
  for (std::string w; words >> w;) {
    const auto eq = w.find('=');
    lan->hosts[w.substr(0, eq)] = w.substr(eq + 1);
  }
  return true;
}

#define REQUIRE_LAN(lan)                                                       \
  Lan lan;                                                                     \
  if (!onLan(&lan)) GTEST_SKIP() << "runs on the LAN of scripts/lan-topology"; \
  for (const auto& [ip, mac] : lan.hosts)                                      \
  ASSERT_EQ(testing::run({"ping", "-n", "-q", "-c", "1", "-W", "2", ip}), 0) << ip

// The script's hosts; their prefixes are Raspberry Pi, Synology and Google's.
const std::map<std::string, std::pair<std::string, std::string>> kExpected = {
    {"10.78.0.9", {"Raspberry Pi Trading Ltd", ""}},
    {"10.78.0.10", {"Synology Incorporated", "nas"}},
    {"10.78.0.100", {"Google, Inc.", ""}},
};

// The machine's own name as a row shows it, where it needs no shortening.
void expectOwnName(const Device& d) {
  const std::string name = machineHostName();
  EXPECT_FALSE(name.empty());
  if (name.find('.') == std::string::npos) {
    EXPECT_EQ(d.Hostname, name);
  }
}

TEST(LanTopology, ThreeDevicesAndThisMachineSortedAndNamedWithinTheBudget) {
  REQUIRE_LAN(lan);
  if (lan.hosts.size() != kExpected.size()) GTEST_SKIP() << "runs on the three-host LAN";
  // The caller's deadline lies far beyond the scan's own budget for names.
  auto [ctx, cancel] = core::withTimeout(Context::background(), 30s);
  const auto start = Clock::now();
  const std::vector<Device> list = Scan(ctx);
  const auto took = Clock::now() - start;

  // This machine is never in its own ARP table; its record comes from its interface, once.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].IP, lan.homeIP);
  EXPECT_EQ(list[0].MAC, lan.homeMAC);
  EXPECT_EQ(list[0].Vendor, "Philips Lighting BV");
  EXPECT_TRUE(list[0].IsSelf);
  expectOwnName(list[0]);
  // Numeric order, not text order (which would put .10 and .100 before .9).
  EXPECT_EQ(list[1].IP, "10.78.0.9");
  EXPECT_EQ(list[2].IP, "10.78.0.10");
  EXPECT_EQ(list[3].IP, "10.78.0.100");
  for (size_t i = 1; i < list.size(); ++i) {
    const Device& d = list[i];
    EXPECT_EQ(d.MAC, lan.hosts.at(d.IP));
    EXPECT_EQ(d.Vendor, kExpected.at(d.IP).first);
    EXPECT_EQ(d.Hostname, kExpected.at(d.IP).second) << d.IP;
    EXPECT_FALSE(d.IsSelf);
  }
  EXPECT_EQ(list[2].DisplayName(), "nas");
  EXPECT_EQ(list[3].DisplayName(), "Google, Inc. 00:64");
  // Two look-ups wait on a resolver that never answers: the scan waits out its budget for names
  // (no deadline passes early) and then gives up, rather than waiting for the system resolver's
  // own time-out (5 s, twice) or the caller's deadline.
  EXPECT_GE(took, kHostnameBudget);
  EXPECT_LT(took, pelloran::testing::hangBound(kHostnameBudget));
}

TEST(LanTopology, OwnAddressInTheTableIsSelf) {
  REQUIRE_LAN(lan);
  ASSERT_EQ(testing::run({"ip", "neigh", "replace", lan.homeIP, "lladdr", lan.homeMAC, "dev", "br0",
                          "nud", "permanent"}),
            0);
  const std::vector<Device> list = Scan(Context::background());
  testing::run({"ip", "neigh", "del", lan.homeIP, "dev", "br0"});

  // Listed by the table this once: still one record of this machine.
  ASSERT_EQ(list.size(), lan.hosts.size() + 1);
  EXPECT_EQ(list[0].IP, lan.homeIP);
  EXPECT_TRUE(list[0].IsSelf);
  EXPECT_EQ(list[0].Vendor, "Philips Lighting BV");
  expectOwnName(list[0]);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_FALSE(list[i].IsSelf) << list[i].IP;
}

}  // namespace
}  // namespace pelloran::lanscan
