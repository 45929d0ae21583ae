// This machine's own records: which of its addresses join the list, and what they carry.
#include "lanscan/this_machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelloran::lanscan {
namespace {

// Builds an ARP-table row with the given address and a fixed MAC. Only its IP decides whether an
// own interface gets a record.
Device entry(std::string ip) {
  Device d;
  d.IP = std::move(ip);
  d.MAC = "02:00:00:00:00:01";
  return d;
}

TEST(ThisMachineRecords, OneForEachOwnAddressOnANetworkOfTheTable) {
  const std::vector<Device> home = {entry("192.168.1.1"), entry("192.168.1.40")};
  const OwnInterface wifi{"192.168.1.23", 24, "00:11:32:aa:bb:cc"};
  const struct {
    const char* name;
    std::vector<Device> arp;
    std::vector<OwnInterface> own;
    std::vector<std::string> ips;  // the records made, in order
  } cases[] = {
      {"on the table's network", home, {wifi}, {"192.168.1.23"}},
      {"no entries, no record", {}, {wifi}, {}},
      {"a network without entries (a container bridge)",
       home,
       {{"172.17.0.1", 16, "02:42:ac:11:00:01"}, wifi},
       {"192.168.1.23"}},
      {"two interfaces on networks in use",
       {entry("192.168.1.1"), entry("10.0.5.7")},
       {wifi, {"10.0.5.2", 8, "3c:5a:b4:00:00:02"}},
       {"192.168.1.23", "10.0.5.2"}},
      {"the prefix decides, not the first three octets",
       {entry("10.0.1.200")},
       {{"10.0.0.5", 23, "3c:5a:b4:00:00:02"}},
       {"10.0.0.5"}},
      {"outside a /25", {entry("192.168.1.200")}, {{"192.168.1.23", 25, ""}}, {}},
      {"no ordinary device's address",
       {entry("169.254.3.4"), entry("127.0.0.2")},
       {{"169.254.3.9", 16, "00:11:32:aa:bb:cc"}, {"127.0.0.1", 8, ""}},
       {}},
      {"a prefix that cannot be", home, {{"192.168.1.23", 33, ""}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> ips;
    // Every record, whatever the case, is marked as this machine and carries the name passed in.
    for (const Device& d : thisMachineRecords(c.arp, c.own, "laptop")) {
      ips.push_back(d.IP);
      EXPECT_TRUE(d.IsSelf);
      EXPECT_EQ(d.Hostname, "laptop");
    }
    EXPECT_EQ(ips, c.ips);
  }
}

// The MAC is lower-cased, and it is blanked when it is all zeros, broadcast, or not a six-part
// colon MAC. The name loses a ".local" suffix along with control and direction-override
// characters. It becomes empty when it reads as an IP address.
TEST(ThisMachineRecords, CarriesTheInterfacesMACAndTheMachinesCleanedName) {
  const std::vector<Device> arp = {entry("10.78.0.9")};
  const struct {
    const char* name;
    std::string mac, hostName;
    std::string wantMAC, wantName;
  } cases[] = {
      {"as given", "00:17:88:5c:00:02", "kitchen-pc", "00:17:88:5c:00:02", "kitchen-pc"},
      {"upper case MAC, suffix", "00:17:88:5C:00:02", "Kitchen-PC.local", "00:17:88:5c:00:02",
       "Kitchen-PC"},
      {"no hardware address (a tunnel)", "", "box", "", "box"},
      {"all zeros is none", "00:00:00:00:00:00", "box", "", "box"},
      {"broadcast is none", "ff:ff:ff:ff:ff:ff", "box", "", "box"},
      {"not a MAC", "00:17:88", "box", "", "box"},
      {"controls and overrides dropped", "00:17:88:5c:00:02", "\u202Egnp.exe\x1b",
       "00:17:88:5c:00:02", "gnp.exe"},
      {"a name that reads as an address is none", "00:17:88:5c:00:02", "10.78.0.9",
       "00:17:88:5c:00:02", ""},
      {"no name", "00:17:88:5c:00:02", "", "00:17:88:5c:00:02", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto records = thisMachineRecords(arp, {{"10.78.0.2", 24, c.mac}}, c.hostName);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].MAC, c.wantMAC);
    EXPECT_EQ(records[0].Hostname, c.wantName);
    EXPECT_TRUE(records[0].Vendor.empty());  // the scan names the vendor, as for every record
  }
}

// A prefix of 0 matches any address and 32 matches only the same one. Prefixes of -1 and 33 match
// nothing. A non-address never matches, and an IPv4-mapped IPv6 address is compared by its IPv4
// part.
TEST(OnNetwork, Table) {
  const struct {
    const char* ip;
    const char* network;
    int prefix;
    bool on;
  } cases[] = {
      {"192.168.1.40", "192.168.1.23", 24, true}, {"192.168.2.40", "192.168.1.23", 24, false},
      {"10.0.1.200", "10.0.0.5", 23, true},       {"10.0.2.1", "10.0.0.5", 23, false},
      {"10.78.0.2", "10.78.0.2", 32, true},       {"10.78.0.3", "10.78.0.2", 32, false},
      {"8.8.8.8", "10.0.0.1", 0, true},           {"10.0.0.1", "10.0.0.1", -1, false},
      {"10.0.0.1", "10.0.0.1", 33, false},        {"nas", "10.0.0.1", 8, false},
      {"::ffff:10.1.2.3", "10.0.0.1", 8, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(onNetwork(c.ip, c.network, c.prefix), c.on)
        << c.ip << " " << c.network << "/" << c.prefix;
}

}  // namespace
}  // namespace pelloran::lanscan
