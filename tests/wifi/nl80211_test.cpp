// The Linux layer from synthetic nl80211 replies: the parsers, the mapping into the WLAN
// records, and whole captures through the seam built on them. Also the real seam on this
// machine.
#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <linux/genetlink.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "support/sandbox.h"
#include "support/timing.h"
#include "wifi/wlan_nl80211.h"

namespace pelloran::wifi {
namespace {

using core::Context;

// The same id goes into the type field of the libnl-built messages and of the hand-built buffers
// below, so any value serves as long as both use it.
constexpr int kFamily = 0x1c;  // any id: the parsers never look at it
// The default BSSID of every scan entry and the default MAC of every station entry, so a default
// station reply describes the access point that the default scan entry names; in captures it
// prints as 64:66:b3:01:02:03.
const Dot11Mac kAp = {0x64, 0x66, 0xb3, 0x01, 0x02, 0x03};
// Shares its first three bytes with kAp and differs in the last three, so a test can tell the
// joined access point from one that is only heard.
const Dot11Mac kNeighbour = {0x64, 0x66, 0xb3, 0x0a, 0x0b, 0x0c};

// ---- synthetic replies ----

class Msg {
 public:
  // Starts every reply the way a dump answer arrives: netlink and generic netlink headers with the
  // multi-part flag and the given command, port, sequence and version zero. Attributes added
  // afterwards follow these headers.
  explicit Msg(std::uint8_t cmd) : m_(nlmsg_alloc()) {
    genlmsg_put(m_, 0, 0, kFamily, 0, NLM_F_MULTI, cmd, 0);
  }
  // Copies are deleted because the destructor frees the message: two copies would free it twice.
  // The builders hand out ownership through unique_ptr instead.
  Msg(const Msg&) = delete;
  Msg& operator=(const Msg&) = delete;
  ~Msg() { nlmsg_free(m_); }
  nl_msg* get() { return m_; }
  // Points into the message this object owns. In calls such as interfaceMsg({})->hdr() the
  // temporary lives until the end of the full statement, so the parse finishes before the message
  // is freed.
  nlmsghdr* hdr() { return nlmsg_hdr(m_); }

 private:
  nl_msg* m_;
};

// The defaults describe a station-mode interface with index 3, which matches the index written
// into every scan and station reply and the scans[3] and stas[3] keys of laptop(). Each optional
// field lets a test leave one attribute out.
struct IfaceSpec {
  std::optional<std::uint32_t> ifindex = 3;
  std::string name = "wlan0";
  std::uint32_t iftype = NL80211_IFTYPE_STATION;
  std::optional<std::string> ssid{};
};

// Writes the index and SSID only when set; the name goes through nla_put_string, while the SSID is
// put with its exact size and no terminator.
std::unique_ptr<Msg> interfaceMsg(const IfaceSpec& s) {
  auto m = std::make_unique<Msg>(NL80211_CMD_NEW_INTERFACE);
  if (s.ifindex) nla_put_u32(m->get(), NL80211_ATTR_IFINDEX, *s.ifindex);
  nla_put_string(m->get(), NL80211_ATTR_IFNAME, s.name.c_str());
  nla_put_u32(m->get(), NL80211_ATTR_IFTYPE, s.iftype);
  nla_put_u64(m->get(), NL80211_ATTR_WDEV, 1);
  if (s.ssid) nla_put(m->get(), NL80211_ATTR_SSID, static_cast<int>(s.ssid->size()), s.ssid->data());
  return m;
}

// The SSID element comes second, so a parser must step over the rates element to reach it. The
// length goes into one byte, so names up to 255 bytes are described correctly; the 40-byte name
// below fits.
std::vector<std::uint8_t> elements(const std::string& ssid) {
  std::vector<std::uint8_t> ies = {0x01, 0x02, 0x82, 0x84};  // supported rates first
  ies.push_back(0);
  ies.push_back(static_cast<std::uint8_t>(ssid.size()));
  ies.insert(ies.end(), ssid.begin(), ssid.end());
  ies.insert(ies.end(), {0x03, 0x01, 0x24});  // DS parameter set
  return ies;
}

// By default: no frequency offset, no status (so not associated) and a signal of -6100 mBm, which
// later tests read as -61 dBm.
struct BssSpec {
  std::optional<Dot11Mac> bssid = kAp;
  std::optional<std::int32_t> mbm = -6100;
  std::uint32_t mhz = 5180;
  std::optional<std::uint32_t> offsetKHz{};
  std::optional<std::uint32_t> status{};
  std::optional<std::vector<std::uint8_t>> ies = elements("HomeNet");
  std::uint16_t capability = 0x0411;  // ESS, privacy, short slot
};

// The index sits at the top level and every BSS attribute inside the NL80211_ATTR_BSS nest. The
// signed mBm is stored as its unsigned bit pattern, so negative values survive the u32 put. The
// beacon interval and TSF are fixed and checked in ScanResult.
std::unique_ptr<Msg> bssMsg(const BssSpec& s) {
  auto m = std::make_unique<Msg>(NL80211_CMD_NEW_SCAN_RESULTS);
  nla_put_u32(m->get(), NL80211_ATTR_IFINDEX, 3);
  nlattr* nest = nla_nest_start(m->get(), NL80211_ATTR_BSS);
  if (s.bssid) nla_put(m->get(), NL80211_BSS_BSSID, 6, s.bssid->data());
  nla_put_u32(m->get(), NL80211_BSS_FREQUENCY, s.mhz);
  if (s.offsetKHz) nla_put_u32(m->get(), NL80211_BSS_FREQUENCY_OFFSET, *s.offsetKHz);
  if (s.mbm) nla_put_u32(m->get(), NL80211_BSS_SIGNAL_MBM, static_cast<std::uint32_t>(*s.mbm));
  if (s.status) nla_put_u32(m->get(), NL80211_BSS_STATUS, *s.status);
  if (s.ies) nla_put(m->get(), NL80211_BSS_INFORMATION_ELEMENTS, static_cast<int>(s.ies->size()),
                     s.ies->data());
  nla_put_u16(m->get(), NL80211_BSS_BEACON_INTERVAL, 100);
  nla_put_u16(m->get(), NL80211_BSS_CAPABILITY, s.capability);
  nla_put_u64(m->get(), NL80211_BSS_TSF, 0x123456789);
  nla_nest_end(m->get(), nest);
  return m;
}

// The rate is in units of 100 kbit/s: 8667 becomes 866700 kbit/s in the Station test.
struct StationSpec {
  Dot11Mac mac = kAp;
  std::optional<std::int8_t> signal = -67;
  std::optional<std::uint32_t> bitrate32 = 8667;  // 866.7 Mbit/s
  std::optional<std::uint16_t> bitrate16{};
};

// The rate nest lies inside the station-info nest and they are closed inner first; an unset
// bitrate leaves the rate nest empty rather than absent. The signed dBm is stored as its unsigned
// byte pattern.
std::unique_ptr<Msg> stationMsg(const StationSpec& s) {
  auto m = std::make_unique<Msg>(NL80211_CMD_NEW_STATION);
  nla_put_u32(m->get(), NL80211_ATTR_IFINDEX, 3);
  nla_put(m->get(), NL80211_ATTR_MAC, 6, s.mac.data());
  nlattr* info = nla_nest_start(m->get(), NL80211_ATTR_STA_INFO);
  nla_put_u32(m->get(), NL80211_STA_INFO_INACTIVE_TIME, 40);
  if (s.signal) nla_put_u8(m->get(), NL80211_STA_INFO_SIGNAL, static_cast<std::uint8_t>(*s.signal));
  nlattr* rate = nla_nest_start(m->get(), NL80211_STA_INFO_RX_BITRATE);
  if (s.bitrate32) nla_put_u32(m->get(), NL80211_RATE_INFO_BITRATE32, *s.bitrate32);
  if (s.bitrate16) nla_put_u16(m->get(), NL80211_RATE_INFO_BITRATE, *s.bitrate16);
  nla_nest_end(m->get(), rate);
  nla_nest_end(m->get(), info);
  return m;
}

// ---- parsers ----

TEST(Nl80211Parse, Interface) {
  // The default message carries an index and a name but no SSID, so the result has an index, a
  // name and no SSID.
  const auto plain = parseInterfaceMessage(interfaceMsg({})->hdr());
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ifindex, 3u);
  EXPECT_EQ(plain->name, "wlan0");
  EXPECT_EQ(plain->iftype, static_cast<std::uint32_t>(NL80211_IFTYPE_STATION));
  EXPECT_FALSE(plain->ssid);

  // SSID bytes outside ASCII come back byte for byte, with no conversion.
  const auto withSsid = parseInterfaceMessage(interfaceMsg({.ssid = "Caf\xc3\xa9"})->hdr());
  ASSERT_TRUE(withSsid);
  EXPECT_EQ(withSsid->ssid, "Caf\xc3\xa9");

  // An interface reply without an index gives no result, even though its name and type are
  // present.
  EXPECT_FALSE(parseInterfaceMessage(interfaceMsg({.ifindex = {}})->hdr()));  // no netdev
  EXPECT_FALSE(parseInterfaceMessage(nullptr));
}

// Raw replies as a kernel or a hostile peer could send them: the name is read within its
// attribute, whether or not a terminator follows. Each buffer is exactly the message.
TEST(Nl80211Parse, InterfaceNameBoundedByItsAttribute) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> payload;  // after the 16-byte netlink header
    std::string want;
  };
  // The fixed prefix every case shares; the cases differ only in the name attribute that with()
  // appends.
  const std::vector<std::uint8_t> genlAndIfindex = {1, 0, 0, 0, 8, 0, 3, 0, 3, 0, 0, 0};
  const auto with = [&](std::vector<std::uint8_t> tail) {
    auto p = genlAndIfindex;
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
  };
  for (const auto& c : std::vector<Case>{
           {"empty name attribute ends the message", with({4, 0, 4, 0}), ""},
           {"no terminator", with({9, 0, 4, 0, 'w', 'l', 'a', 'n', '0', 0, 0, 0}), "wlan0"},
           {"terminator inside", with({9, 0, 4, 0, 'a', 'b', 0, 'c', 'd', 0, 0, 0}), "ab"},
           {"terminated", with({10, 0, 4, 0, 'w', 'l', 'p', '2', 's', 0, 0, 0}), "wlp2s"},
       }) {
    // The header part starts zeroed and only its length and type are filled in. Its length covers
    // the whole vector, so a read past the last attribute would run off the end of the buffer.
    std::vector<std::uint8_t> buf(NLMSG_HDRLEN);
    buf.insert(buf.end(), c.payload.begin(), c.payload.end());
    auto* hdr = reinterpret_cast<nlmsghdr*>(buf.data());
    hdr->nlmsg_len = static_cast<std::uint32_t>(buf.size());
    hdr->nlmsg_type = kFamily;
    const auto got = parseInterfaceMessage(hdr);
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->ifindex, 3u) << c.name;
    EXPECT_EQ(got->name, c.want) << c.name;
  }
}

// The offset and the associated status are set so that every field of the result can be checked at
// once.
TEST(Nl80211Parse, ScanResult) {
  const auto b = parseBssMessage(
      bssMsg({.offsetKHz = 500, .status = NL80211_BSS_STATUS_ASSOCIATED})->hdr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->bssid, kAp);
  EXPECT_EQ(b->signalMbm, -6100);
  EXPECT_EQ(b->frequencyMHz, 5180u);
  EXPECT_EQ(b->frequencyOffsetKHz, 500u);
  EXPECT_TRUE(b->associated);
  EXPECT_EQ(b->ssid, "HomeNet");
  EXPECT_EQ(b->beaconInterval, 100);
  EXPECT_EQ(b->capability, 0x0411);
  EXPECT_EQ(b->tsf, 0x123456789u);

  // With neither signal nor information elements, both come back absent; with no status attribute,
  // the entry is not associated.
  const auto bare = parseBssMessage(bssMsg({.mbm = {}, .ies = {}})->hdr());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->signalMbm);
  EXPECT_FALSE(bare->ssid);
  EXPECT_FALSE(bare->associated);

  // An authenticated entry is not associated: of the statuses tried here, only ASSOCIATED sets the
  // flag.
  EXPECT_FALSE(
      parseBssMessage(bssMsg({.status = NL80211_BSS_STATUS_AUTHENTICATED})->hdr())->associated);
  // An entry without a BSSID is dropped, and so is a reply with no BSS nest at all.
  EXPECT_FALSE(parseBssMessage(bssMsg({.bssid = {}})->hdr()));
  Msg empty(NL80211_CMD_NEW_SCAN_RESULTS);
  EXPECT_FALSE(parseBssMessage(empty.hdr()));
}

// Each attribute is shorter than its type needs. Each is treated as if it were absent rather than
// read past its payload: the frequency falls to 0 and the signal is left unset.
TEST(Nl80211Parse, ShortAttributeCountsAsAbsent) {
  Msg m(NL80211_CMD_NEW_SCAN_RESULTS);
  nlattr* nest = nla_nest_start(m.get(), NL80211_ATTR_BSS);
  nla_put(m.get(), NL80211_BSS_BSSID, 6, kAp.data());
  nla_put_u16(m.get(), NL80211_BSS_FREQUENCY, 2412);  // two bytes where four belong
  nla_put_u8(m.get(), NL80211_BSS_SIGNAL_MBM, 7);
  nla_nest_end(m.get(), nest);
  const auto b = parseBssMessage(m.hdr());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->frequencyMHz, 0u);
  EXPECT_FALSE(b->signalMbm);
}

// The default station reply: -67 dBm and 8667 × 100 = 866700 kbit/s.
TEST(Nl80211Parse, Station) {
  const auto s = parseStationMessage(stationMsg({})->hdr());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->mac, kAp);
  EXPECT_EQ(s->signalDbm, -67);
  EXPECT_EQ(s->rxKbps, 866700u);

  // Older kernels send only the 16-bit rate; when both come the 32-bit one wins.
  EXPECT_EQ(parseStationMessage(stationMsg({.bitrate32 = {}, .bitrate16 = 1300})->hdr())->rxKbps,
            130000u);
  // 0xffff in the 16-bit field is ignored: 24020 × 100 = 2402000 comes from the 32-bit field.
  EXPECT_EQ(parseStationMessage(stationMsg({.bitrate32 = 24020, .bitrate16 = 0xffff})->hdr())->rxKbps,
            2402000u);
  // An empty rate nest and no signal give an unset signal and a rate of 0.
  const auto quiet = parseStationMessage(stationMsg({.signal = {}, .bitrate32 = {}})->hdr());
  EXPECT_FALSE(quiet->signalDbm);
  EXPECT_EQ(quiet->rxKbps, 0u);
}

// The cases tell an empty SSID (a hidden network, "") from no SSID (nullopt). A length byte that
// claims more bytes than remain counts as no SSID.
TEST(Nl80211Parse, SsidElement) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> ies;
    std::optional<std::string> want;
  };
  for (const auto& c : std::vector<Case>{
           {"after another element", elements("Net"), "Net"},
           {"hidden network", elements(""), ""},
           {"none", {0x01, 0x01, 0x82}, std::nullopt},
           {"truncated", {0x00, 0x05, 'a', 'b'}, std::nullopt},
           {"empty blob", {}, std::nullopt},
       }) {
    EXPECT_EQ(ssidFromElements(c.ies.data(), c.ies.size()), c.want) << c.name;
  }
}

// ---- mapping ----

TEST(Nl80211Map, QualityGivesTheKernelsDbmBack) {
  // Every whole dBm from -110 to -30 goes through quality and back. Values inside -100..-50 come
  // back unchanged; outside they stick at the ends, so -110 gives -100 and -30 gives -50.
  for (std::int64_t dBm = -110; dBm <= -30; ++dBm) {
    const std::int64_t want = std::clamp<std::int64_t>(dBm, -100, -50);
    EXPECT_EQ(signalQualityToRSSI(qualityFromDbm(dBm)), want) << dBm;
  }
}

// An index survives the round trip through a GUID. A GUID of all 0x42 bytes is not recognised as
// one made by guidForInterface, and gives nothing.
TEST(Nl80211Map, GuidCarriesTheInterfaceIndex) {
  EXPECT_EQ(interfaceFromGuid(guidForInterface(0x01020304)), 0x01020304u);
  WlanGuid foreign{};
  foreign.fill(0x42);
  EXPECT_FALSE(interfaceFromGuid(foreign));
}

// The centre frequency is in kHz, MHz times 1000 plus the offset: 5955 × 1000 + 250 = 5955250. A
// quality of 78 at -61 dBm matches a line from 0 at -100 dBm to 100 at -50 dBm: 2 × (−61 + 100).
TEST(Nl80211Map, BssEntry) {
  const auto e = toBssEntry(*parseBssMessage(bssMsg({.mhz = 5955, .offsetKHz = 250})->hdr()));
  EXPECT_EQ(ssidString(e.dot11Ssid), "HomeNet");
  EXPECT_EQ(e.dot11Bssid, kAp);
  EXPECT_EQ(e.lRssi, -61);
  EXPECT_EQ(e.uLinkQuality, 78u);
  EXPECT_EQ(e.ulChCenterFrequency, 5955250u);
  EXPECT_EQ(e.dot11BssType, 1u);  // infrastructure
  EXPECT_EQ(e.usBeaconPeriod, 100);
  EXPECT_EQ(e.usCapabilityInformation, 0x0411);
  EXPECT_EQ(e.ullTimestamp, 0x123456789u);

  // A 40-byte name is cut to 32 bytes in the entry.
  const std::string longName(40, 'x');
  const auto shortened = toBssEntry(*parseBssMessage(bssMsg({.ies = elements(longName)})->hdr()));
  EXPECT_EQ(shortened.dot11Ssid.uSSIDLength, 32u);
  // -5449 mBm is -54.49 dBm and rounds to -54.
  EXPECT_EQ(toBssEntry(*parseBssMessage(bssMsg({.mbm = -5449})->hdr())).lRssi, -54);
}

// mBm is divided by 100 and rounded to the nearest integer, halves away from zero, with no
// overflow at the ends. INT32_MAX gives 21474836.47, so 21474836; INT32_MIN gives -21474836.48, so
// -21474836; -50 gives -0.5, so -1; 49 gives 0.49, so 0. Quality sticks at 0 and 100 outside the
// -100..-50 range.
TEST(Nl80211Map, ExtremeSignalsRoundWithoutOverflow) {
  struct Case {
    std::int32_t mbm;
    std::int32_t dBm;
    std::uint32_t quality;
  };
  for (const auto& c : std::vector<Case>{
           {INT32_MAX, 21474836, 100},
           {INT32_MIN, -21474836, 0},
           {static_cast<std::int32_t>(0x8000002Cu), -21474836, 0},
           {-50, -1, 100},
           {49, 0, 100},
       }) {
    const auto e = toBssEntry(*parseBssMessage(bssMsg({.mbm = c.mbm})->hdr()));
    EXPECT_EQ(e.lRssi, c.dBm) << c.mbm;
    EXPECT_EQ(e.uLinkQuality, c.quality) << c.mbm;
  }
}

// The connection goes through encodeConnection and decodeConnection, so the raw byte layout is
// checked as well as the mapping. The interface's SSID wins over the beacon's, and the station's
// -67 dBm wins over the scan's -61.
TEST(Nl80211Map, ConnectionPrefersTheStationsView) {
  const auto iface = *parseInterfaceMessage(interfaceMsg({.ssid = "FromIface"})->hdr());
  const auto ap = *parseBssMessage(bssMsg({.status = NL80211_BSS_STATUS_ASSOCIATED})->hdr());
  const auto sta = parseStationMessage(stationMsg({})->hdr());

  const WlanConnection c = decodeConnection(encodeConnection(toConnection(iface, ap, sta)).data());
  EXPECT_EQ(c.state, kInterfaceStateConnected);
  EXPECT_EQ(ssidString(c.ssid), "FromIface");
  EXPECT_EQ(c.bssid, kAp);
  EXPECT_EQ(signalQualityToRSSI(c.signalQuality), -67);
  EXPECT_EQ(c.rxRateKbps, 866700u);

  // Without a station entry: the SSID from the beacon, the signal from the scan, no rate.
  const auto plain = *parseInterfaceMessage(interfaceMsg({})->hdr());
  // With std::nullopt for the station, the signal falls back to the scan entry and the rate to 0.
  const WlanConnection d = toConnection(plain, ap, std::nullopt);
  EXPECT_EQ(ssidString(d.ssid), "HomeNet");
  EXPECT_EQ(signalQualityToRSSI(d.signalQuality), -61);
  EXPECT_EQ(d.rxRateKbps, 0u);
}

// ---- whole captures through the seam built on synthetic replies ----

class SyntheticKernel : public Nl80211Source {
 public:
  // scans and stas are keyed by interface index. operator[] on a missing key inserts an empty
  // list, so an unknown index gives no entries and still reports success.
  std::vector<std::unique_ptr<Msg>> ifaces;
  std::map<std::uint32_t, std::vector<std::unique_ptr<Msg>>> scans, stas;
  // Makes interfaces() report failure after it has still appended what it parsed, so the caller
  // has to trust the return value rather than the list.
  bool failInterfaces = false;

  // Each stored reply goes through the same parser as a real reply; a reply that fails to parse is
  // dropped without an error.
  bool interfaces(std::vector<NlInterface>& out) override {
    for (auto& m : ifaces)
      if (auto i = parseInterfaceMessage(m->hdr())) out.push_back(*i);
    return !failInterfaces;
  }
  bool scanResults(std::uint32_t ifindex, std::vector<NlBss>& out) override {
    for (auto& m : scans[ifindex])
      if (auto b = parseBssMessage(m->hdr())) out.push_back(*b);
    return true;
  }
  bool stations(std::uint32_t ifindex, std::vector<NlStation>& out) override {
    for (auto& m : stas[ifindex])
      if (auto s = parseStationMessage(m->hdr())) out.push_back(*s);
    return true;
  }
};

// A laptop associated to kAp on channel 36 with one neighbour on the same channel.
std::unique_ptr<SyntheticKernel> laptop() {
  // Interface 3 hears three entries: the neighbour at -74 dBm and the joined access point, both on
  // the default 5180 MHz, and a third on 2437 MHz.
  auto k = std::make_unique<SyntheticKernel>();
  k->ifaces.push_back(interfaceMsg({.ssid = "HomeNet"}));
  k->scans[3].push_back(bssMsg({.bssid = kNeighbour, .mbm = -7400}));
  k->scans[3].push_back(bssMsg({.status = NL80211_BSS_STATUS_ASSOCIATED}));
  k->scans[3].push_back(bssMsg({.bssid = Dot11Mac{2, 2, 2, 2, 2, 2}, .mhz = 2437}));
  k->stas[3].push_back(stationMsg({}));
  return k;
}

Sample captureFrom(std::function<std::unique_ptr<SyntheticKernel>()> kernel) {
  const auto wlan = makeNl80211Wlan([&]() -> std::unique_ptr<Nl80211Source> { return kernel(); });
  return captureWith(*wlan, [](const Context&) { return GatewayResult{4, 0, "192.168.1.1"}; },
                     Context::background());
}

// The link speed is 866 from 866700 kbit/s, cut rather than rounded. Channel 36 and the 5 GHz band
// come from 5180 MHz. The count of one comes with both the neighbour and the joined entry on that
// frequency and the third elsewhere.
TEST(Nl80211Capture, AssociatedStationGivesTheFullReading) {
  const Sample s = captureFrom(laptop);
  EXPECT_TRUE(s.Connected);
  EXPECT_EQ(s.SSID, "HomeNet");
  EXPECT_EQ(s.BSSID, "64:66:b3:01:02:03");
  EXPECT_EQ(s.RSSIdBm, -61);  // the scan entry's value wins over the station's -67
  EXPECT_EQ(s.LinkSpeedMbps, 866);
  EXPECT_EQ(s.Channel, 36);
  EXPECT_EQ(s.Band, "5 GHz");
  EXPECT_EQ(s.APsOnChannel, 1);
  EXPECT_EQ(s.GatewayIP, "192.168.1.1");
}

// Each kernel fails at a different stage: no source, a refused interface dump, no interfaces, an
// access-point interface, and a scan list with the associated entry removed. The gateway result is
// independent of the WLAN path, so it still appears in every case.
TEST(Nl80211Capture, NotConnectedCases) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<SyntheticKernel>()> kernel;
  };
  for (const auto& c : std::vector<Case>{
           {"no nl80211", [] { return std::unique_ptr<SyntheticKernel>(); }},
           {"interface dump refused",
            [] {
              auto k = laptop();
              k->failInterfaces = true;
              return k;
            }},
           {"no wireless interface",
            [] {
              auto k = laptop();
              k->ifaces.clear();
              return k;
            }},
           {"access point mode",
            [] {
              auto k = laptop();
              k->ifaces[0] = interfaceMsg({.iftype = NL80211_IFTYPE_AP});
              return k;
            }},
           {"station not associated",
            [] {
              auto k = laptop();
              // Removes the second scan entry, the only one with the associated status.
              k->scans[3].erase(k->scans[3].begin() + 1);
              return k;
            }},
       }) {
    SCOPED_TRACE(c.name);
    const Sample s = captureFrom(c.kernel);
    EXPECT_FALSE(s.Connected);
    EXPECT_EQ(s.SSID, "");
    EXPECT_EQ(s.RSSIdBm, 0);
    EXPECT_EQ(s.GatewayIP, "192.168.1.1");
  }
}

// The added interface comes first in the dump and hears only an unjoined entry on 2412 MHz. The
// capture still reports interface 3, so it looks for association rather than taking the first
// interface.
TEST(Nl80211Capture, ReadsTheAssociatedOfTwoInterfaces) {
  const Sample s = captureFrom([] {
    auto k = laptop();
    k->ifaces.insert(k->ifaces.begin(), interfaceMsg({.ifindex = 2, .name = "wlp1s0"}));
    k->scans[2].push_back(bssMsg({.bssid = kNeighbour, .mhz = 2412}));  // heard, not joined
    return k;
  });
  EXPECT_TRUE(s.Connected);
  EXPECT_EQ(s.BSSID, "64:66:b3:01:02:03");
  EXPECT_EQ(s.Channel, 36);
}

// A driver may leave the scan entry without a dBm value (only an unspecified-unit signal);
// the reading then comes from the station, never a made-up 0 dBm.
TEST(Nl80211Capture, EntryWithoutDbmKeepsTheStationsReading) {
  // -100 is what the capture reports when neither the scan entry nor the station has a dBm value,
  // not 0.
  struct Case {
    const char* name;
    std::optional<std::int8_t> stationSignal;
    std::int64_t want;
  };
  for (const auto& c : std::vector<Case>{
           {"station measured", -67, -67},
           {"station without a signal", std::nullopt, -100},
       }) {
    const Sample s = captureFrom([&] {
      auto k = laptop();
      k->scans[3][1] = bssMsg({.mbm = {}, .status = NL80211_BSS_STATUS_ASSOCIATED});
      k->stas[3][0] = stationMsg({.signal = c.stationSignal});
      return k;
    });
    EXPECT_TRUE(s.Connected) << c.name;
    EXPECT_EQ(s.RSSIdBm, c.want) << c.name;
    EXPECT_EQ(s.Channel, 36) << c.name;
  }
}

// Without a station entry, the signal still comes from the scan (-61) and only the rate is lost.
TEST(Nl80211Capture, MissingStationStillGivesTheScanValues) {
  const Sample s = captureFrom([] {
    auto k = laptop();
    k->stas.clear();
    return k;
  });
  EXPECT_TRUE(s.Connected);
  EXPECT_EQ(s.RSSIdBm, -61);
  EXPECT_EQ(s.LinkSpeedMbps, 0);
}

// The handles are distinct and checked on every call: a closed handle fails both for enumeration
// and for a second close, while the other handle keeps working.
TEST(Nl80211Seam, HandlesAreIndependentAndCheckedOnEveryCall) {
  const auto wlan = makeNl80211Wlan([]() -> std::unique_ptr<Nl80211Source> { return laptop(); });
  std::uint32_t version = 0;
  WlanHandle a = 0, b = 0;
  ASSERT_EQ(wlan->WlanOpenHandle(kWlanClientVersion, &version, &a), kWlanSuccess);
  ASSERT_EQ(wlan->WlanOpenHandle(kWlanClientVersion, &version, &b), kWlanSuccess);
  EXPECT_EQ(version, kWlanClientVersion);
  EXPECT_NE(a, b);
  EXPECT_EQ(wlan->WlanCloseHandle(a), kWlanSuccess);
  std::uint8_t* list = nullptr;
  EXPECT_NE(wlan->WlanEnumInterfaces(a, &list), kWlanSuccess);  // closed
  EXPECT_NE(wlan->WlanCloseHandle(a), kWlanSuccess);
  ASSERT_EQ(wlan->WlanEnumInterfaces(b, &list), kWlanSuccess);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(interfaceListCount(list), 1u);
  wlan->WlanFreeMemory(list);

  std::uint32_t size = 0;
  std::uint8_t* data = nullptr;
  // Opcode 8 is refused, and so is a GUID for index 9, which no interface has. Only index 3 with
  // the current-connection opcode succeeds, with a buffer of the fixed attributes size.
  EXPECT_NE(wlan->WlanQueryInterface(b, guidForInterface(3), 8, &size, &data), kWlanSuccess);
  EXPECT_NE(wlan->WlanQueryInterface(b, guidForInterface(9), kOpcodeCurrentConnection, &size, &data),
            kWlanSuccess);
  ASSERT_EQ(wlan->WlanQueryInterface(b, guidForInterface(3), kOpcodeCurrentConnection, &size, &data),
            kWlanSuccess);
  EXPECT_EQ(size, kConnectionAttributesSize);
  wlan->WlanFreeMemory(data);
  EXPECT_EQ(wlan->WlanCloseHandle(b), kWlanSuccess);
}

// ---- the real kernel conversation, against the always-present controller family ----

TEST(GenlConversation, DumpReadsEveryReplyUntilTheEnd) {
  // The controller family is the one the section heading calls always present, so this test needs
  // no wireless hardware.
  auto c = GenlConversation::open("nlctrl");
  ASSERT_TRUE(c);
  std::vector<std::string> names;
  const auto collect = [&](nlmsghdr* m) {
    nlattr* tb[CTRL_ATTR_MAX + 1] = {};
    if (genlmsg_parse(m, 0, tb, CTRL_ATTR_MAX, nullptr) == 0 && tb[CTRL_ATTR_FAMILY_NAME])
      names.push_back(nla_get_string(tb[CTRL_ATTR_FAMILY_NAME]));
  };
  // The dump collects every family name until the final reply; the controller must list itself,
  // and at least one other family must appear.
  ASSERT_TRUE(c->dump(CTRL_CMD_GETFAMILY, 0, 0, collect));
  EXPECT_NE(std::find(names.begin(), names.end(), "nlctrl"), names.end());
  const std::size_t first = names.size();
  EXPECT_GE(first, 2u);

  // A refused request fails without spoiling the next one.
  EXPECT_FALSE(c->dump(0xee, 0, 0, collect));
  names.clear();
  ASSERT_TRUE(c->dump(CTRL_CMD_GETFAMILY, 0, 0, collect));
  EXPECT_EQ(names.size(), first);
}

TEST(GenlConversation, UnknownFamilyGivesNothing) {
  EXPECT_FALSE(GenlConversation::open("pelloran-no-such-family"));
}

// ---- the real seam on this machine ----

bool hasWirelessHardware() {
  // The error_code overloads turn a missing directory or a refused read into false rather than an
  // exception; exists() runs first, so is_empty() is reached only when the directory is there.
  std::error_code ec;
  return std::filesystem::exists("/sys/class/ieee80211", ec) &&
         !std::filesystem::is_empty("/sys/class/ieee80211", ec);
}

// Runs the real capture. Standard output and error are captured so the test can check that the
// capture prints nothing when there is no radio.
TEST(LinuxCapture, WithoutARadioItIsNotConnectedAndSilent) {
  PELLORAN_REQUIRE_SEALED();  // the capture probes the gateway
  if (hasWirelessHardware()) GTEST_SKIP() << "this machine has a wireless device";
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const auto start = core::Clock::now();
  const Sample s = Capture(Context::background());
  const auto took = core::Clock::now() - start;
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(s.Connected);
  EXPECT_EQ(s.SSID, "");
  EXPECT_EQ(s.BSSID, "");
  EXPECT_EQ(s.RSSIdBm, 0);
  EXPECT_EQ(s.LinkSpeedMbps, 0);
  EXPECT_EQ(s.Channel, 0);
  EXPECT_EQ(s.Band, "");
  EXPECT_EQ(s.APsOnChannel, 0);
  // The sealed namespace has no route out, so the capture finds no gateway to probe.
  EXPECT_EQ(s.GatewayIP, "");  // no route out of the sealed namespace: nothing to probe
  EXPECT_EQ(s.GatewayPingMs, 0);
  EXPECT_EQ(s.GatewayLossPct, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  // Nothing in a capture waits longer than the gateway probe's budget.
  EXPECT_LT(took, pelloran::testing::hangBound(kGatewayBudget));
}

}  // namespace
}  // namespace pelloran::wifi
