// The capture over a fake WLAN seam: every failure path, the record offsets and the mappings.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_wlan.h"
#include "support/sandbox.h"
#include "wifi/wlan.h"

namespace pelloran::wifi {
namespace {

using core::Context;
using testing::bssEntry;
using testing::connectionOf;
using testing::FakeWlan;
using testing::guidOf;
using testing::interfaceEntry;
using testing::macOf;

// The failure table expects kDisconnected and the other states 0 and 5 all to leave the sample not
// connected. Only an interface in kConnected state is queried for a connection.
constexpr std::uint32_t kConnected = kInterfaceStateConnected;
constexpr std::uint32_t kDisconnected = kInterfaceStateDisconnected;
// The fake probe returns this result unchanged. Every test compares the sample's GatewayIP,
// GatewayPingMs and GatewayLossPct with its ip, pingMs and lossPct, so the capture copies the
// probe's result as is.
const GatewayResult kGateway{12, 25, "10.77.0.1"};
// Equals bssidString(macOf(0xe5)), the BSSID that healthy() writes into the connection attributes.
// Any reading that found the access point reports this string.
const std::string kApBssid = "00:1a:2b:c3:d4:e5";

// A connected interface, its attributes and a BSS list holding the access point on 5180 MHz
// with one neighbour on the same frequency and one 20 MHz away.
FakeWlan healthy() {
  // Interface 7 is the one whose GUID the capture must pass to both the connection query and the
  // BSS list request.
  FakeWlan f;
  f.interfaces = {interfaceEntry(7, kConnected)};
  // Quality 80 maps to -60 dBm (-100 + 80/2), which shows only when the access point is missing
  // from the BSS list. The 866700 kbps rate becomes 866 Mbps.
  f.connection = connectionOf("HomeNet", macOf(0xe5), 80, 866700);
  // The access point sits second, so the lookup must scan past the neighbour. Neighbour 0x01
  // shares 5180000 kHz, so a full reading has APsOnChannel 1, channel 36 and band "5 GHz".
  // Neighbour 0x02 at 5200000 kHz is not counted.
  f.bss = {bssEntry(macOf(0x01), -70, 5180000), bssEntry(macOf(0xe5), -58, 5180000),
           bssEntry(macOf(0x02), -80, 5200000)};
  return f;
}

// Runs a capture with a gateway probe that records whether the handle was still open.
struct Captured {
  Sample sample;
  int probes = 0;
  bool handleOpenDuringProbe = false;
};

// The probe lambda holds r and f by reference; both outlive the synchronous captureWith call. The
// default context is background, so the probe is expected to run.
Captured capture(FakeWlan& f, const Context& ctx = Context::background()) {
  Captured r;
  r.sample = captureWith(
      f,
      [&](const Context&) {
        ++r.probes;
        // While the one handle is open, opened is 1 and closed is 0. A true here therefore means
        // the probe ran before WlanCloseHandle.
        r.handleOpenDuringProbe = f.opened > f.closed;
        return kGateway;
      },
      ctx);
  return r;
}

// The Wi-Fi part of a sample (Time and gateway fields aside).
struct Wifi {
  bool connected = false;
  std::string ssid, bssid;
  std::int64_t rssi = 0, mbps = 0, channel = 0;
  std::string band;
  std::int64_t aps = 0;
};

// Every caller expects LocationGranted with no raw code, so the denied-access tests compare their
// fields one by one instead of using this helper.
void expectWifi(const Sample& s, const Wifi& w) {
  EXPECT_EQ(s.Connected, w.connected);
  EXPECT_EQ(s.SSID, w.ssid);
  EXPECT_EQ(s.BSSID, w.bssid);
  EXPECT_EQ(s.RSSIdBm, w.rssi);
  EXPECT_EQ(s.LinkSpeedMbps, w.mbps);
  EXPECT_EQ(s.Channel, w.channel);
  EXPECT_EQ(s.Band, w.band);
  EXPECT_EQ(s.APsOnChannel, w.aps);
  EXPECT_EQ(s.LocationStatus, LocationGranted);
  EXPECT_FALSE(s.LocationStatusRaw.has_value());
}

// ---- the failure table, each row on a fresh fake ----

struct FailureCase {
  const char* name;
  // Applied to a fresh healthy() fake to inject exactly one fault. want is the whole expected
  // Wi-Fi part.
  std::function<void(FakeWlan&)> breakIt;
  Wifi want;
  // Whether WlanOpenHandle succeeds. It decides the expected opened count and whether the handle
  // was open during the probe.
  bool opens = true;
};

// Not connected: every string is empty and every number is 0.
const Wifi kNotConnected{};
// The connection was read but no usable BSS entry was found. RSSI -60 comes from quality 80 (-100
// + 80/2), and channel, band and neighbour count stay empty.
const Wifi kConnectionOnly{true, "HomeNet", kApBssid, -60, 866, 0, "", 0};

const std::vector<FailureCase> kFailures = {
    {"full reading", [](FakeWlan&) {}, {true, "HomeNet", kApBssid, -58, 866, 36, "5 GHz", 1}},
    {"open fails", [](FakeWlan& f) { f.openResult = 1062; }, kNotConnected, false},
    {"enumeration fails", [](FakeWlan& f) { f.enumResult = 5; }, kNotConnected},
    {"enumeration gives no list", [](FakeWlan& f) { f.enumAbsent = true; }, kNotConnected},
    {"no interface at all", [](FakeWlan& f) { f.interfaces.clear(); }, kNotConnected},
    {"no interface connected",
     [](FakeWlan& f) {
       // Interfaces in kDisconnected or in states 0 or 5 all count as not connected, so nothing is
       // queried.
       f.interfaces = {interfaceEntry(1, kDisconnected), interfaceEntry(2, 0), interfaceEntry(3, 5)};
     },
     kNotConnected},
    {"connection query fails", [](FakeWlan& f) { f.queryResult = 0x80342002; },
     {true, "", "", 0, 0, 0, "", 0}},
    {"connection query gives no data", [](FakeWlan& f) { f.queryAbsent = true; },
     {true, "", "", 0, 0, 0, "", 0}},
    {"connection attributes one byte short", [](FakeWlan& f) { f.connection.resize(603); },
     {true, "", "", 0, 0, 0, "", 0}},
    {"BSS list fails", [](FakeWlan& f) { f.bssResult = 87; }, kConnectionOnly},
    {"BSS list absent", [](FakeWlan& f) { f.bssAbsent = true; }, kConnectionOnly},
    {"access point not among the entries",
     [](FakeWlan& f) { f.bss = {bssEntry(macOf(0x01), -70, 5180000)}; }, kConnectionOnly},
    {"empty BSS list", [](FakeWlan& f) { f.bss.clear(); }, kConnectionOnly},
    {"frequency outside the channel table",
     [](FakeWlan& f) {
       // 2477 MHz is outside the channel table, so channel and band stay empty. The entry's -58
       // dBm and the one neighbour on the same kHz are still reported.
       f.bss = {bssEntry(macOf(0xe5), -58, 2477000), bssEntry(macOf(0x01), -70, 2477000)};
     },
     {true, "HomeNet", kApBssid, -58, 866, 0, "", 1}},
};

// Each row starts from healthy(), so faults never accumulate. A connection that is read but has no
// usable data still leaves Connected true.
TEST(CaptureFailures, EachLeavesItsFieldsEmptyAndStillProbesTheGateway) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    FakeWlan f = healthy();
    c.breakIt(f);
    // Taken before the capture, so the sample's Time must fall between the two clock readings.
    const auto before = std::chrono::system_clock::now();
    const Captured r = capture(f);
    expectWifi(r.sample, c.want);
    EXPECT_GE(r.sample.Time, before);
    EXPECT_LE(r.sample.Time, std::chrono::system_clock::now());
    // Exactly one probe runs whatever failed, including when no handle was ever opened.
    EXPECT_EQ(r.probes, 1);
    EXPECT_EQ(r.sample.GatewayIP, kGateway.ip);
    EXPECT_EQ(r.sample.GatewayPingMs, kGateway.pingMs);
    EXPECT_EQ(r.sample.GatewayLossPct, kGateway.lossPct);
    // One handle, closed exactly once and only after the probe; every buffer freed.
    EXPECT_EQ(f.opened, c.opens ? 1 : 0);
    EXPECT_EQ(f.closed, f.opened);
    EXPECT_EQ(r.handleOpenDuringProbe, c.opens);
    // An empty live set means every buffer the fake handed out came back through WlanFreeMemory.
    // bad 0 means no unknown pointer was freed and no call used a wrong or already closed handle.
    EXPECT_TRUE(f.live.empty());
    EXPECT_EQ(f.bad, 0);
  }
}

// Error 1 is not access denied. The BSS list is still requested once even though the connection
// query failed.
TEST(CaptureFailures, FailedConnectionQueryStillFetchesTheBssList) {
  FakeWlan f = healthy();
  f.queryResult = 1;
  capture(f);
  EXPECT_EQ(f.bssAsked.size(), 1u);
}

// Windows withholds the connection's details and the BSS list (ERROR_ACCESS_DENIED) while
// location access is off for desktop programs.
TEST(CaptureRefused, AccessDeniedMakesTheSampleLocationDenied) {
  struct Case {
    const char* name;
    WlanResult query, bss;
    Wifi want;
  };
  // Refusing only the connection query gives a not-connected sample, unlike other query failures,
  // which keep Connected true. Refusing only the BSS list keeps the connection fields.
  const Case cases[] = {
      {"both refused", kWlanAccessDenied, kWlanAccessDenied, kNotConnected},
      {"connection query refused", kWlanAccessDenied, kWlanSuccess, kNotConnected},
      {"BSS list refused", kWlanSuccess, kWlanAccessDenied, kConnectionOnly},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWlan f = healthy();
    f.queryResult = c.query;
    f.bssResult = c.bss;
    const Captured r = capture(f);
    const Sample& s = r.sample;
    EXPECT_EQ(s.LocationStatus, LocationDenied);
    // The raw code kept alongside LocationDenied is 5.
    EXPECT_EQ(s.LocationStatusRaw, std::optional<std::int64_t>(5));
    EXPECT_EQ(s.Connected, c.want.connected);
    EXPECT_EQ(s.SSID, c.want.ssid);
    EXPECT_EQ(s.RSSIdBm, c.want.rssi);
    EXPECT_EQ(s.Channel, c.want.channel);
    // The gateway is still measured; the handle and every buffer are released as always.
    EXPECT_EQ(s.GatewayIP, kGateway.ip);
    EXPECT_EQ(f.closed, 1);
    EXPECT_TRUE(f.live.empty());
    EXPECT_EQ(f.bad, 0);
  }
  // Other failures of the same calls say nothing about permission.
  for (WlanResult other : {1u, 87u, 1168u, 0x80342002u}) {
    FakeWlan f = healthy();
    f.queryResult = other;
    f.bssResult = other;
    const Sample s = capture(f).sample;
    EXPECT_EQ(s.LocationStatus, LocationGranted) << other;
    EXPECT_FALSE(s.LocationStatusRaw.has_value()) << other;
    EXPECT_TRUE(s.Connected) << other;
  }
}

// Denial is not remembered between captures. Each capture opens and closes its own handle (two of
// each here), and the first one after access returns reads full values.
TEST(CaptureRefused, ReadingsReturnWithTheFirstCaptureAfterAccessIsAllowed) {
  FakeWlan f = healthy();
  f.queryResult = f.bssResult = kWlanAccessDenied;
  EXPECT_EQ(capture(f).sample.LocationStatus, LocationDenied);
  f.queryResult = f.bssResult = kWlanSuccess;
  const Sample s = capture(f).sample;
  expectWifi(s, {true, "HomeNet", kApBssid, -58, 866, 36, "5 GHz", 1});
  EXPECT_EQ(f.opened, 2);
  EXPECT_EQ(f.closed, 2);
}

TEST(Capture, PassesTheCallArgumentsTheApiExpects) {
  FakeWlan f = healthy();
  capture(f);
  ASSERT_EQ(f.queried.size(), 1u);
  EXPECT_EQ(f.queried[0], guidOf(7));
  // Each capture makes one query with the current-connection opcode on interface 7.
  EXPECT_EQ(f.opcodes[0], kOpcodeCurrentConnection);
  ASSERT_EQ(f.bssAsked.size(), 1u);
  EXPECT_EQ(f.bssAsked[0], guidOf(7));
  EXPECT_EQ(f.bssTypes[0], kBssTypeAny);
  // The fake starts securityFlag at true, so false proves the capture passed false.
  EXPECT_FALSE(f.securityFlag);
}

TEST(Capture, ReadsTheFirstConnectedInterfaceInListOrder) {
  struct Case {
    const char* name;
    std::vector<WlanInterfaceEntry> list;
    std::uint8_t want;
  };
  // The first connected entry in list order wins. When both are connected, GUID 1 is queried and
  // interface 2 is never touched.
  for (const auto& c : std::vector<Case>{
           {"first disconnected", {interfaceEntry(1, kDisconnected), interfaceEntry(2, kConnected)}, 2},
           {"both connected", {interfaceEntry(1, kConnected), interfaceEntry(2, kConnected)}, 1},
       }) {
    SCOPED_TRACE(c.name);
    FakeWlan f = healthy();
    f.interfaces = c.list;
    const Captured r = capture(f);
    EXPECT_TRUE(r.sample.Connected);
    ASSERT_EQ(f.queried.size(), 1u);
    EXPECT_EQ(f.queried[0], guidOf(c.want));
    EXPECT_TRUE(f.live.empty());
  }
}

// ssidOf stores only what fits in the array but claims a length of 40. The sample still holds only
// the first 32 bytes, so the claimed length is capped.
TEST(Capture, KeepsAtMost32BytesOfTheNetworkName) {
  FakeWlan f = healthy();
  // Decoding healthy()'s record, changing only the SSID and re-encoding keeps every other field of
  // the record intact.
  WlanConnection c = decodeConnection(f.connection.data());
  const std::string name40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  c.ssid = testing::ssidOf(name40, 40);
  f.connection = encodeConnection(c);
  EXPECT_EQ(capture(f).sample.SSID, name40.substr(0, 32));
}

TEST(Capture, NetworkNameBytesPassUnchanged) {
  FakeWlan f = healthy();
  // Contains UTF-8 é, an embedded NUL and 0xff. The length 8 is given explicitly because of the
  // NUL. All eight bytes must reach the sample, so the name is neither validated nor cut at a NUL.
  const std::string raw = std::string("caf\xc3\xa9 \x00\xff", 8);
  f.connection = connectionOf(raw, macOf(0xe5), 80, 0);
  EXPECT_EQ(capture(f).sample.SSID, raw);
}

TEST(Capture, SignalQualityGivesTheRssiUntilTheAccessPointIsFound) {
  struct Case {
    std::uint32_t quality;
    std::int64_t want;
  };
  // The expected values follow -100 + quality/2 in integer division: 1 → -100, 50 → -75, 99 → -51.
  // The BSS list is cleared so this fallback is what gets reported.
  for (const auto& c : std::vector<Case>{{0, -100}, {1, -100}, {50, -75}, {99, -51}, {100, -50}}) {
    SCOPED_TRACE(c.quality);
    FakeWlan f = healthy();
    f.connection = connectionOf("HomeNet", macOf(0xe5), c.quality, 0);
    f.bss.clear();
    EXPECT_EQ(capture(f).sample.RSSIdBm, c.want);
  }
  // With the access point in the list, its lRssi of -58 replaces the -60 derived from quality 80.
  FakeWlan f = healthy();  // quality 80 with the entry at -58
  EXPECT_EQ(capture(f).sample.RSSIdBm, -58);
}

TEST(Capture, ReceiveRateIsTruncatedToWholeMbps) {
  // The rate is divided by 1000 and truncated: 866700 → 866, 999 → 0, 0xffffffff → 4294967 with no
  // overflow.
  for (const auto& [kbps, want] : std::vector<std::pair<std::uint32_t, std::int64_t>>{
           {866700, 866}, {999, 0}, {1000, 1}, {0xffffffff, 4294967}}) {
    FakeWlan f = healthy();
    f.connection = connectionOf("HomeNet", macOf(0xe5), 80, kbps);
    EXPECT_EQ(capture(f).sample.LinkSpeedMbps, want) << kbps;
  }
}

TEST(Capture, ChannelComesFromTheWholeMegahertz) {
  struct Case {
    std::uint32_t kHz;
    std::int64_t channel;
    const char* band;
  };
  // kHz are truncated to MHz before the table is consulted, so 2412999 is still 2412 and gives
  // channel 1. 5955 MHz is channel 1 of 6 GHz, so channel numbers repeat and only Band tells them
  // apart.
  for (const auto& c : std::vector<Case>{{2412000, 1, "2.4 GHz"},
                                         {2412003, 1, "2.4 GHz"},  // kHz dropped first
                                         {2412999, 1, "2.4 GHz"},
                                         {2484000, 14, "2.4 GHz"},
                                         {5180000, 36, "5 GHz"},
                                         {5955000, 1, "6 GHz"},
                                         {2477000, 0, ""}}) {
    SCOPED_TRACE(c.kHz);
    FakeWlan f = healthy();
    f.bss = {bssEntry(macOf(0xe5), -58, c.kHz)};
    const Sample s = capture(f).sample;
    EXPECT_EQ(s.Channel, c.channel);
    EXPECT_EQ(s.Band, c.band);
  }
}

TEST(Capture, CountsOtherNetworksOnExactlyTheSameFrequency) {
  const auto ap = bssEntry(macOf(0xe5), -58, 2437000);
  struct Case {
    const char* name;
    std::vector<wlanBssEntry> list;
    std::int64_t wantAps, wantRssi;
  };
  // Counted are entries other than the found one whose frequency equals its kHz exactly, including
  // other copies of the AP's BSSID. The found entry is the first match, so in the last case -66 at
  // 5180000 sets both the RSSI and the frequency, and one neighbour there is counted.
  for (const auto& c : std::vector<Case>{
           {"alone", {ap}, 0, -58},
           {"three beside, one 5 MHz away",
            {bssEntry(macOf(1), -70, 2437000), ap, bssEntry(macOf(2), -71, 2437000),
             bssEntry(macOf(3), -72, 2442000), bssEntry(macOf(4), -73, 2437000)},
            3, -58},
           {"one a kHz off does not count", {ap, bssEntry(macOf(1), -70, 2437001)}, 0, -58},
           {"duplicate BSSID on the same frequency", {ap, bssEntry(macOf(0xe5), -40, 2437000)}, 1, -58},
           {"duplicate BSSID elsewhere", {ap, bssEntry(macOf(0xe5), -40, 5180000)}, 0, -58},
           {"first duplicate supplies the values",
            {bssEntry(macOf(0xe5), -66, 5180000), ap, bssEntry(macOf(1), -70, 5180000)}, 1, -66},
       }) {
    SCOPED_TRACE(c.name);
    FakeWlan f = healthy();
    f.bss = c.list;
    const Sample s = capture(f).sample;
    EXPECT_EQ(s.APsOnChannel, c.wantAps);
    EXPECT_EQ(s.RSSIdBm, c.wantRssi);
  }
}

TEST(Capture, CancelledContextStillReadsTheWifi) {
  FakeWlan f = healthy();
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  // The real gatewayProbe with an already cancelled context leaves the gateway fields at "" and 0.
  // The Wi-Fi reading is still complete and the handle is closed once.
  const Sample s = captureWith(f, gatewayProbe, ctx);
  expectWifi(s, {true, "HomeNet", kApBssid, -58, 866, 36, "5 GHz", 1});
  EXPECT_EQ(s.GatewayIP, "");
  EXPECT_EQ(s.GatewayPingMs, 0);
  EXPECT_EQ(s.GatewayLossPct, 0);
  EXPECT_EQ(f.closed, 1);
}

// ---- with the real gateway probe, inside scripts/netns-topology ----

class CaptureTopology : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside the network-namespace topology the test is reported as skipped rather than failed.
    // Inside it, topo_ holds the expected gateway address.
    if (!pelloran::testing::inTopology(&topo_))
      GTEST_SKIP() << "runs inside scripts/netns-topology";
  }
  pelloran::testing::Topology topo_;
};

TEST_F(CaptureTopology, NoWifiStillMeasuresTheGateway) {
  FakeWlan f;
  // A fake with no data whose open fails, so the whole sample except the gateway is empty. The
  // real probe still finds the topology's gateway, with at least 1 ms and no loss.
  f.openResult = 1062;
  const Sample s = captureWith(f, gatewayProbe, Context::background());
  EXPECT_FALSE(s.Connected);
  EXPECT_EQ(s.GatewayIP, topo_.gatewayIP);
  EXPECT_GE(s.GatewayPingMs, 1);
  EXPECT_EQ(s.GatewayLossPct, 0);
}

TEST_F(CaptureTopology, CancelledContextLeavesOnlyTheGatewayEmpty) {
  FakeWlan f = healthy();
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  const Sample s = captureWith(f, gatewayProbe, ctx);
  EXPECT_TRUE(s.Connected);
  EXPECT_EQ(s.RSSIdBm, -58);
  EXPECT_EQ(s.GatewayIP, "");
  EXPECT_EQ(s.GatewayPingMs, 0);
  EXPECT_EQ(s.GatewayLossPct, 0);
}

// ---- the records at their fixed offsets, written by hand rather than by the encoders ----

TEST(WlanRecords, DecodersReadTheFixedOffsets) {
  // Interface list as laid out here: a 32-bit count first, then 532-byte entries from offset 8,
  // each with its GUID at 0 and its state at 528. So entry 1 begins at 8 + 532.
  std::vector<std::uint8_t> list(8 + 2 * 532);
  list[0] = 2;
  list[8 + 532 + 0] = 0xab;         // second entry's GUID
  list[8 + 532 + 528] = 1;          // second entry's state
  EXPECT_EQ(interfaceListCount(list.data()), 2u);
  const auto e = decodeInterfaceEntry(interfaceListEntry(list.data(), 1));
  EXPECT_EQ(e.guid[0], 0xab);
  EXPECT_EQ(e.state, 1u);

  // Connection attributes span 604 bytes: SSID length at 520 and its bytes from 524, BSSID at 560,
  // signal quality at 576, receive rate at 580, all little-endian. The failure table's 603-byte
  // record is one byte short of this.
  std::vector<std::uint8_t> attrs(604);
  attrs[520] = 3;
  attrs[524] = 'a', attrs[525] = 'b', attrs[526] = 'c';
  for (int i = 0; i < 6; ++i) attrs[560 + i] = static_cast<std::uint8_t>(0xf0 + i);
  attrs[576] = 77;
  attrs[580] = 0x8c, attrs[581] = 0x39, attrs[582] = 0x0d;  // 866700
  const WlanConnection c = decodeConnection(attrs.data());
  EXPECT_EQ(ssidString(c.ssid), "abc");
  EXPECT_EQ(bssidString(c.bssid), "f0:f1:f2:f3:f4:f5");
  EXPECT_EQ(c.signalQuality, 77u);
  EXPECT_EQ(c.rxRateKbps, 866700u);

  // BSS list: the entry count sits at offset 4 (offset 0 holds the total size, as the round-trip
  // test reads), and 360-byte entries start at 8. Each entry has its BSSID at 40, its RSSI at 56
  // and its centre frequency at 92.
  std::vector<std::uint8_t> bss(8 + 2 * 360);
  bss[4] = 2;
  std::uint8_t* second = bss.data() + 8 + 360;
  second[40] = 0xde, second[45] = 0xad;
  // The bytes c6 ff ff ff read as a signed little-endian 32-bit value give -58.
  second[56] = 0xc6, second[57] = 0xff, second[58] = 0xff, second[59] = 0xff;  // -58
  second[92] = 0x60, second[93] = 0x0a, second[94] = 0x4f;                       // 5180000
  EXPECT_EQ(bssListCount(bss.data()), 2u);
  const wlanBssEntry b = decodeBssEntry(bssListEntry(bss.data(), 1));
  EXPECT_EQ(bssidString(b.dot11Bssid), "de:00:00:00:00:ad");
  EXPECT_EQ(b.lRssi, -58);
  EXPECT_EQ(b.ulChCenterFrequency, 5180000u);
}

TEST(WlanRecords, BssEntryRoundTripsEveryField) {
  wlanBssEntry e;
  e.dot11Ssid = testing::ssidOf("Guest");
  e.uPhyId = 3;
  e.dot11Bssid = macOf(9);
  e.dot11BssType = 1;
  e.dot11BssPhyType = 8;
  e.lRssi = -91;
  e.uLinkQuality = 18;
  e.bInRegDomain = 1;
  e.usBeaconPeriod = 100;
  e.ullTimestamp = 0x0102030405060708;
  e.ullHostTimestamp = 0x1112131415161718;
  e.usCapabilityInformation = 0x0431;
  e.ulChCenterFrequency = 6115000;
  e.wlanRateSet.uRateSetLength = 4;
  e.wlanRateSet.usRateSet[0] = 0x8002;
  e.wlanRateSet.usRateSet[125] = 108;
  e.ulIeOffset = 360;
  e.ulIeSize = 212;
  // Two copies make the decoder compute the second entry's offset. The first 32-bit word of the
  // buffer must equal the buffer's byte size.
  const auto buf = encodeBssList({e, e});
  EXPECT_EQ(buf.size(), 8u + 2 * 360);
  EXPECT_EQ(readU32(buf.data()), buf.size());
  const wlanBssEntry d = decodeBssEntry(bssListEntry(buf.data(), 1));
  EXPECT_EQ(ssidString(d.dot11Ssid), "Guest");
  EXPECT_EQ(d.uPhyId, e.uPhyId);
  EXPECT_EQ(d.dot11Bssid, e.dot11Bssid);
  EXPECT_EQ(d.dot11BssType, e.dot11BssType);
  EXPECT_EQ(d.dot11BssPhyType, e.dot11BssPhyType);
  EXPECT_EQ(d.lRssi, e.lRssi);
  EXPECT_EQ(d.uLinkQuality, e.uLinkQuality);
  EXPECT_EQ(d.bInRegDomain, e.bInRegDomain);
  EXPECT_EQ(d.usBeaconPeriod, e.usBeaconPeriod);
  EXPECT_EQ(d.ullTimestamp, e.ullTimestamp);
  EXPECT_EQ(d.ullHostTimestamp, e.ullHostTimestamp);
  EXPECT_EQ(d.usCapabilityInformation, e.usCapabilityInformation);
  EXPECT_EQ(d.ulChCenterFrequency, e.ulChCenterFrequency);
  EXPECT_EQ(d.wlanRateSet.uRateSetLength, 4u);
  // The whole array is compared, including slot 125 beyond uRateSetLength 4, so every slot is
  // carried through regardless of the stated length.
  EXPECT_EQ(d.wlanRateSet.usRateSet, e.wlanRateSet.usRateSet);
  EXPECT_EQ(d.ulIeOffset, e.ulIeOffset);
  EXPECT_EQ(d.ulIeSize, e.ulIeSize);
}

// ---- the mappings ----

TEST(WlanMappings, FrequencyTable) {
  struct Case {
    std::int64_t mhz, channel;
    const char* band;
  };
  // The expected channels follow (MHz − 2407)/5 for 2412–2472, 14 only at 2484, (MHz − 5000)/5 for
  // 5160–5885 and (MHz − 5950)/5 for 5955–7115. Values in between or outside, such as 2477, 5886
  // and 0, give 0 and "".
  for (const auto& c : std::vector<Case>{{2412, 1, "2.4 GHz"},  {2472, 13, "2.4 GHz"},
                                         {2484, 14, "2.4 GHz"}, {2477, 0, ""},
                                         {2411, 0, ""},         {5160, 32, "5 GHz"},
                                         {5180, 36, "5 GHz"},   {5825, 165, "5 GHz"},
                                         {5885, 177, "5 GHz"},  {5886, 0, ""},
                                         {5955, 1, "6 GHz"},    {7115, 233, "6 GHz"},
                                         {7116, 0, ""},         {0, 0, ""}}) {
    EXPECT_EQ(frequencyToChannel(c.mhz), std::make_pair(c.channel, std::string(c.band))) << c.mhz;
  }
}

TEST(WlanMappings, SignalQualityClampsOutsideItsRange) {
  // Out-of-range quality is clamped to 0..100 first. Inside the range, 3 gives -100 + 3/2 = -99.
  EXPECT_EQ(signalQualityToRSSI(-5), -100);
  EXPECT_EQ(signalQualityToRSSI(250), -50);
  EXPECT_EQ(signalQualityToRSSI(3), -99);
}

TEST(WlanMappings, BssidIsLowerCaseHexWithColons) {
  EXPECT_EQ(bssidString({0x00, 0x0a, 0xff, 0x10, 0xab, 0x09}), "00:0a:ff:10:ab:09");
}

TEST(WlanMappings, FindBssTakesTheFirstExactMatch) {
  const std::vector<wlanBssEntry> list = {bssEntry(macOf(1), -1, 1), bssEntry(macOf(2), -2, 2),
                                          bssEntry(macOf(2), -3, 3)};
  // The match is an exact string comparison against the lower-case form, so upper case misses. Of
  // the two 0x02 entries, the first (-2) is returned.
  EXPECT_EQ(findBSS(list, "00:1a:2b:c3:d4:02")->lRssi, -2);
  EXPECT_FALSE(findBSS(list, "00:1A:2B:C3:D4:02"));
  EXPECT_FALSE(findBSS(list, ""));
  EXPECT_FALSE(findBSS({}, "00:1a:2b:c3:d4:02"));
}

}  // namespace
}  // namespace pelloran::wifi
