// The device record: display name, merging, ordering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanscan/lanscan.h"

namespace pelloran::lanscan {
namespace {

using namespace std::chrono_literals;
using Time = std::chrono::system_clock::time_point;

// Sets only the four text fields; IsSelf and the rest keep Device's defaults, which the merge
// tests rely on.
Device dev(std::string ip, std::string mac, std::string vendor = "", std::string host = "") {
  Device d;
  d.IP = std::move(ip);
  d.MAC = std::move(mac);
  d.Vendor = std::move(vendor);
  d.Hostname = std::move(host);
  return d;
}

std::vector<std::string> ips(const std::vector<Device>& list) {
  std::vector<std::string> out;
  for (const auto& d : list) out.push_back(d.IP);
  return out;
}

// The cases fix the order of rules. A cleaned host name wins. Next comes the vendor, with a MAC
// tail only when the MAC holds colons: 1a:2b for 00:1a:2b, abc for x:abc, nothing for :ab. Last
// comes the IP, even when it is empty. A name that cleans to nothing, or still reads as an IPv4
// address (trailing dot included), falls through to the next rule.
TEST(DisplayName, FirstRuleThatApplies) {
  struct Case {
    Device d;
    std::string want;
  };
  const std::vector<Case> cases = {
      {dev("192.168.1.5", "00:1a:2b:3c:4d:5e", "Acme Corp", "nas"), "nas"},
      {dev("192.168.1.5", "", "", "printer"), "printer"},
      {dev("192.168.1.5", "00:1a:2b:3c:4d:5e"), "192.168.1.5"},
      {dev("", "00:1a:2b:3c:4d:5e"), ""},
      {dev("192.168.1.5", "", "Acme Corp"), "Acme Corp"},
      {dev("192.168.1.5", "00:1a:2b:3c:4d:5e", "Acme Corp"), "Acme Corp 4d:5e"},
      {dev("192.168.1.5", "00-1a-2b-3c-4d-5e", "Acme Corp"), "Acme Corp"},
      {dev("192.168.1.5", "001a2b3c4d5e", "Acme Corp"), "Acme Corp"},
      {dev("192.168.1.5", "00:1a:2b", "Acme Corp"), "Acme Corp 1a:2b"},
      {dev("192.168.1.5", "a:b:c:d:e:f", "Acme Corp"), "Acme Corp e:f"},
      {dev("192.168.1.5", "a", "Acme Corp"), "Acme Corp"},
      {dev("192.168.1.5", "ab", "Acme Corp"), "Acme Corp"},
      {dev("192.168.1.5", ":ab", "Acme Corp"), "Acme Corp"},
      {dev("192.168.1.5", "x:abc", "Acme Corp"), "Acme Corp abc"},
      // A host name is shown cleaned, and one that reads as an address is not shown at all.
      {dev("192.168.1.5", "00:1a:2b:3c:4d:5e", "Acme Corp", "\u202Egnp.exe"), "gnp.exe"},
      {dev("192.168.1.5", "00:1a:2b:3c:4d:5e", "Acme Corp", "192.168.1.1"), "Acme Corp 4d:5e"},
      {dev("192.168.1.5", "", "", "192.168.1.1."), "192.168.1.5"},
      {dev("192.168.1.5", "", "", "\x07\x1b\u2066"), "192.168.1.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.d.DisplayName(), c.want) << c.d.IP << " " << c.d.MAC << " " << c.d.Vendor;
}

// The first record keeps its IP and Services although the later one differs in both. It takes
// Vendor, Hostname and Interface, which it lacked, from the later one.
TEST(MergeDevice, FirstValuesWinLaterFillGaps) {
  Device first = dev("192.168.1.20", "aa:bb:cc:dd:ee:ff");
  first.Services = "_printer._tcp.";
  Device later = dev("192.168.1.21", "aa:bb:cc:dd:ee:ff", "Acme", "nas");
  later.Services = "_airplay._tcp.";
  later.Interface = "eth0";
  const Device m = mergeDevice(first, later);
  EXPECT_EQ(m.IP, "192.168.1.20");
  EXPECT_EQ(m.MAC, "aa:bb:cc:dd:ee:ff");
  EXPECT_EQ(m.Vendor, "Acme");
  EXPECT_EQ(m.Hostname, "nas");
  EXPECT_EQ(m.Services, "_printer._tcp.");
  EXPECT_EQ(m.Interface, "eth0");
  EXPECT_FALSE(m.IsSelf);
}

// IsSelf holds if either side has it, in both argument orders. LastSeen is the later of the two
// times, not the later argument's: (t2, t1) keeps t2, and a default Time{} never replaces a set
// time.
TEST(MergeDevice, SelfFromEitherAndLatestSighting) {
  Device a = dev("10.0.0.1", "m"), b = dev("10.0.0.1", "m");
  b.IsSelf = true;
  EXPECT_TRUE(mergeDevice(a, b).IsSelf);
  EXPECT_TRUE(mergeDevice(b, a).IsSelf);

  const Time t1 = Time{} + 100s, t2 = Time{} + 200s;
  struct Case {
    Time first, later, want;
  };
  for (const Case& c : std::vector<Case>{{Time{}, t1, t1},
                                         {t1, t2, t2},
                                         {t2, t1, t2},
                                         {t1, Time{}, t1},
                                         {Time{}, Time{}, Time{}}}) {
    a.LastSeen = c.first;
    b.LastSeen = c.later;
    EXPECT_EQ(mergeDevice(a, b).LastSeen, c.want);
  }
}

TEST(IPLess, NumericForIPv4TextOtherwise) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  for (const Case& c : std::vector<Case>{
           {"192.168.1.9", "192.168.1.10", true},
           {"192.168.1.10", "192.168.1.9", false},
           {"10.0.0.2", "192.168.0.1", true},
           {"9.1.1.1", "10.0.0.9", true},
           {"10.0.0.1", "10.0.0.1", false},
           {"::ffff:10.0.0.9", "10.0.0.10", true},  // mapped addresses count as IPv4
           {"10.0.0.10", "::ffff:10.0.0.9", false},
           {"010.0.0.1", "9.0.0.1", true},   // leading zero: not IPv4, text order
           {"fe80::1", "10.0.0.1", false},   // 'f' > '1'
           {"10.0.0.1", "10.0.0.1x", true},  // a prefix is smaller
           {"", "1.2.3.4", true},
           {"", "", false},
       })
    EXPECT_EQ(ipLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(DedupeAndSort, MergesByMACAndSortsByAddress) {
  Device withName = dev("192.168.1.21", "aa:aa:aa:aa:aa:aa", "", "nas");
  withName.IsSelf = true;
  const std::vector<Device> in = {
      dev("192.168.1.20", "aa:aa:aa:aa:aa:aa"),
      dev("10.0.0.10", "bb:bb:bb:bb:bb:bb"),
      withName,
      dev("10.0.0.9", "cc:cc:cc:cc:cc:cc"),
      dev("9.1.1.1", "dd:dd:dd:dd:dd:dd"),
      dev("192.168.1.22", "aa:aa:aa:aa:aa:aa", "Acme", "other"),
  };
  const std::vector<Device> out = dedupeAndSort(in);
  EXPECT_EQ(ips(out),
            (std::vector<std::string>{"9.1.1.1", "10.0.0.9", "10.0.0.10", "192.168.1.20"}));
  const Device& merged = out.back();
  EXPECT_EQ(merged.Hostname, "nas");  // the second filled the gap, the third came too late
  EXPECT_EQ(merged.Vendor, "Acme");   // ... but still filled what was empty
  EXPECT_TRUE(merged.IsSelf);
  EXPECT_EQ(in.size(), 6u);  // the input is untouched
  EXPECT_EQ(in[0].Hostname, "");
}

TEST(DedupeAndSort, RecordsWithoutMACStaySeparate) {
  const std::vector<Device> out = dedupeAndSort(
      {dev("10.0.0.5", ""), dev("10.0.0.5", ""), dev("10.0.0.1", "aa"), dev("10.0.0.3", "")});
  EXPECT_EQ(ips(out), (std::vector<std::string>{"10.0.0.1", "10.0.0.3", "10.0.0.5", "10.0.0.5"}));
}

// Merging goes by MAC, not address; the order of the two equal addresses is not checked.
TEST(DedupeAndSort, OneAddressTwoMACsGivesTwoRecords) {
  const auto out = dedupeAndSort({dev("10.0.0.5", "aa"), dev("10.0.0.5", "bb")});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NE(out[0].MAC, out[1].MAC);
}

TEST(DedupeAndSort, EmptyAndMixedLists) {
  EXPECT_TRUE(dedupeAndSort({}).empty());
  // A mix of IPv4 and other texts has no consistent order, but sorting it must stay safe.
  std::vector<Device> mixed;
  // Every third record gets a non-IPv4 text such as 1x0, the rest 9.i.1.1 (i % 250 is i below
  // 200). The MACs are the distinct numbers 0 to 199, so nothing merges and all 200 records must
  // come back.
  for (int i = 0; i < 200; ++i)
    mixed.push_back(
        dev(i % 3 == 0 ? "1x" + std::to_string(i) : "9." + std::to_string(i % 250) + ".1.1",
            std::to_string(i)));
  EXPECT_EQ(dedupeAndSort(mixed).size(), mixed.size());
}

}  // namespace
}  // namespace pelloran::lanscan
