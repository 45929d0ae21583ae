// The ARP listings: `arp -a` as Windows prints it, and the kernel's /proc/net/arp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanscan/scan.h"

namespace pelloran::lanscan {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Reduces parsed devices to (IP, MAC) pairs in parse order. It also asserts that the parser fills
// only those two fields: Vendor and Hostname stay empty and IsSelf stays false, so a parser that
// starts setting them fails every test routed through here.
Entries entries(const std::vector<Device>& list) {
  Entries out;
  for (const auto& d : list) {
    EXPECT_EQ(d.Vendor, "");
    EXPECT_EQ(d.Hostname, "");
    EXPECT_FALSE(d.IsSelf);
    out.emplace_back(d.IP, d.MAC);
  }
  return out;
}

// Two interfaces, as an English Windows 10 prints them (CR LF, type padded with blanks).
constexpr const char* kTwoInterfaces =
    "\r\n"
    "Interface: 192.168.1.23 --- 0x7\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  192.168.1.1           00-1a-2b-3c-4d-5e     dynamic   \r\n"
    "  192.168.1.40          B8-27-EB-0A-0B-0C     dynamic   \r\n"
    "  192.168.1.255         ff-ff-ff-ff-ff-ff     static    \r\n"
    "  224.0.0.22            01-00-5e-00-00-16     static    \r\n"
    "  224.0.0.251           01-00-5e-00-00-fb     static    \r\n"
    "  239.255.255.250       01-00-5e-7f-ff-fa     static    \r\n"
    "  255.255.255.255       ff-ff-ff-ff-ff-ff     static    \r\n"
    "\r\n"
    "Interface: 10.0.0.5 --- 0x12\r\n"
    "  Internet Address      Physical Address      Type\r\n"
    "  10.0.0.1              00-11-32-aa-bb-cc     dynamic   \r\n"
    "  10.0.0.7              00-00-00-00-00-00     invalid   \r\n"
    "  169.254.10.20         3c-5a-b4-01-02-03     dynamic   \r\n"
    "  192.168.1.40          b8-27-eb-0a-0b-0c     dynamic   \r\n";

TEST(ParseARPOutputWindows, RealisticListing) {
  EXPECT_EQ(entries(parseARPOutputWindows(kTwoInterfaces)),
            (Entries{{"192.168.1.1", "00:1a:2b:3c:4d:5e"},
                     {"192.168.1.40", "b8:27:eb:0a:0b:0c"},  // upper case stored lower
                     {"10.0.0.1", "00:11:32:aa:bb:cc"},
                     {"192.168.1.40", "b8:27:eb:0a:0b:0c"}}));  // merged later, not here
}

// Each case isolates one rule. The MAC must be dash-separated, exactly six octets, and followed by
// a blank, tab or CR. The address must open the line, after optional blanks, as strict dotted
// decimal with no leading zero and no part above 255.
TEST(ParseARPOutputWindows, LineShapes) {
  struct Case {
    const char* what;
    std::string text;
    Entries want;
  };
  const std::vector<Case> cases = {
      {"CR LF straight after the MAC",
       "  192.168.1.1   00-1a-2b-3c-4d-5e\r\n",
       {{"192.168.1.1", "00:1a:2b:3c:4d:5e"}}},
      // Lines are split at LF, so without a CR the MAC ends its line.
      {"LF alone after the MAC", "192.168.1.1 00-1a-2b-3c-4d-5e\n", {}},
      {"tab separated",
       "\t192.168.1.1\t00-1a-2b-3c-4d-5e\tdynamic",
       {{"192.168.1.1", "00:1a:2b:3c:4d:5e"}}},
      {"MAC at the very end of the text", "  192.168.1.1   00-1a-2b-3c-4d-5e", {}},
      {"MAC with colons", "  192.168.1.1   00:1a:2b:3c:4d:5e   dynamic\r\n", {}},
      {"seven octets", "  192.168.1.1   00-1a-2b-3c-4d-5e-6f dynamic\r\n", {}},
      {"address with a leading zero", "  192.168.01.1  00-1a-2b-3c-4d-5e dynamic\r\n", {}},
      {"address out of range", "  192.168.1.300  00-1a-2b-3c-4d-5e dynamic\r\n", {}},
      {"text before the address", "x 192.168.1.1  00-1a-2b-3c-4d-5e dynamic\r\n", {}},
      {"filtered addresses",
       "127.0.0.1 00-1a-2b-3c-4d-5e a\n169.254.10.20 00-1a-2b-3c-4d-5e a\n"
       "224.0.0.251 01-00-5e-00-00-fb a\n239.255.255.250 01-00-5e-7f-ff-fa a\n"
       "255.255.255.255 ff-ff-ff-ff-ff-ff a\n10.1.2.255 00-1a-2b-3c-4d-5e a\n"
       "169.253.0.1 00-1a-2b-3c-4d-5f a\n10.1.255.1 00-1a-2b-3c-4d-60 a\n",
       {{"169.253.0.1", "00:1a:2b:3c:4d:5f"}, {"10.1.255.1", "00:1a:2b:3c:4d:60"}}},
      {"broadcast and zero MACs on ordinary addresses",
       "10.0.0.2 FF-FF-FF-FF-FF-FF a\n10.0.0.3 00-00-00-00-00-00 a\n",
       {}},
      {"no entry lines", "\r\nInterface: 10.0.0.5 --- 0x12\r\n  No ARP Entries Found.\r\n", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(entries(parseARPOutputWindows(c.text)), c.want) << c.what;
}

// Rows with flags 0x2 or 0x6 are kept; in the kernel's table 0x2 marks a completed entry, and 0x0,
// 0x4 and the unreadable zz are dropped. Kept rows still face the address and MAC filters, so the
// .255 row, the link-local row and the seven-octet address go. So does a row missing its Mask and
// Device columns.
TEST(ParseProcNetARP, CompleteEntriesOnly) {
  const char* table =
      "IP address       HW type     Flags       HW address            Mask     Device\n"
      "10.78.0.1        0x1         0x2         00:11:32:aa:bb:01     *        br0\n"
      "10.78.0.53       0x1         0x0         00:00:00:00:00:00     *        br0\n"
      "10.78.0.9        0x1         0x6         DC:A6:32:01:02:03     *        br0\n"
      "10.78.0.255      0x1         0x2         ff:ff:ff:ff:ff:ff     *        br0\n"
      "169.254.1.1      0x1         0x2         3c:5a:b4:01:02:03     *        eth1\n"
      "10.78.0.12       0x1         0x2         3c:5a:b4:01:02:03     *        eth1\n"
      "10.78.0.13       0x1         0x4         3c:5a:b4:01:02:04     *        eth1\n"
      "10.78.0.14       0x1         zz          3c:5a:b4:01:02:05     *        eth1\n"
      "10.78.0.15       0x200       0x2         3c:5a:b4:01:02:06:07  *        ib0\n"
      "10.78.0.16       0x1         0x2         3c:5a:b4:01:02:07\n";
  EXPECT_EQ(entries(parseProcNetARP(table)), (Entries{{"10.78.0.1", "00:11:32:aa:bb:01"},
                                                      {"10.78.0.9", "dc:a6:32:01:02:03"},
                                                      {"10.78.0.12", "3c:5a:b4:01:02:03"}}));
  // An empty text, without even the header line, yields no devices.
  EXPECT_TRUE(parseProcNetARP("").empty());
}

}  // namespace
}  // namespace pelloran::lanscan
