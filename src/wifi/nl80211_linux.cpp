// nl80211 replies parsed into plain records, and the WLAN seam built on them: wireless
// interfaces, the station's association and the cached scan results, encoded into the same
// records the Windows API hands out so the capture runs unchanged.
#include <linux/nl80211.h>
#include <netlink/attr.h>
#include <netlink/genl/genl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "wifi/wlan_nl80211.h"

namespace pelloran::wifi {

namespace {

// Result codes in the API's own numbering, so callers see the same values on every build.
constexpr WlanResult kErrInvalidHandle = 6;
constexpr WlanResult kErrNotFound = 1168;       // no such interface
constexpr WlanResult kErrInvalidParameter = 87;
constexpr WlanResult kErrInvalidState = 5023;   // interface not associated
constexpr WlanResult kErrServiceNotActive = 1062;  // no nl80211 here
constexpr WlanResult kErrGenFailure = 31;       // the kernel refused or did not answer

// Unassociated interfaces report the API's disconnected state, so callers compare against one
// value on every build.
constexpr std::uint32_t kStateNotConnected = kInterfaceStateDisconnected;
constexpr std::uint32_t kBssTypeInfrastructure = 1;
constexpr std::uint32_t kBssTypeIndependent = 2;
// Bits of the 802.11 capability field; toBssEntry reads them to choose the BSS type.
constexpr std::uint16_t kCapabilityEss = 0x0001;
constexpr std::uint16_t kCapabilityIbss = 0x0002;
constexpr std::uint8_t kElementSsid = 0;
// Fills the GUID after the 4-byte interface index; interfaceFromGuid accepts only GUIDs carrying
// these exact 12 bytes, so a GUID made elsewhere maps to no interface.
constexpr std::array<std::uint8_t, 12> kGuidTag = {'p', 'l', 'n', 'l', '8', '0', '2', '1',
                                                    '1', 0, 0, 1};

// Attribute readers that treat a short attribute as absent.
std::optional<std::uint32_t> u32(nlattr* a) {
  if (a == nullptr || nla_len(a) < 4) return {};
  return nla_get_u32(a);
}
std::optional<std::uint16_t> u16(nlattr* a) {
  if (a == nullptr || nla_len(a) < 2) return {};
  return nla_get_u16(a);
}
std::optional<std::uint8_t> u8(nlattr* a) {
  if (a == nullptr || nla_len(a) < 1) return {};
  return nla_get_u8(a);
}
std::optional<std::uint64_t> u64(nlattr* a) {
  if (a == nullptr || nla_len(a) < 8) return {};
  return nla_get_u64(a);
}
// Copies the first six bytes; a longer attribute is accepted and the rest ignored.
std::optional<Dot11Mac> mac(nlattr* a) {
  if (a == nullptr || nla_len(a) < 6) return {};
  Dot11Mac m;
  std::memcpy(m.data(), nla_data(a), m.size());
  return m;
}
// Takes the payload's whole length, any trailing NUL included; the attribute must not be null, so
// each caller checks first.
std::string bytes(nlattr* a) {
  return std::string(static_cast<const char*>(nla_data(a)), static_cast<std::size_t>(nla_len(a)));
}

// Rounded to the nearest dBm, computed wide so no value of the attribute can overflow.
std::int32_t dbmFromMbm(std::int32_t mbm) {
  const std::int64_t wide = mbm;
  // mBm are hundredths of a dBm; the ±50 before truncation rounds half away from zero: -6750 gives
  // -6800/100 = -68, -6749 gives -6799/100 = -67.
  return static_cast<std::int32_t>((wide >= 0 ? wide + 50 : wide - 50) / 100);
}

dot11Ssid toDot11Ssid(const std::string& s) {
  dot11Ssid out;
  // Longer input is cut to kSsidMaxBytes, and the length field always matches the bytes copied.
  const std::size_t n = std::min(s.size(), kSsidMaxBytes);
  out.uSSIDLength = static_cast<std::uint32_t>(n);
  std::memcpy(out.ucSSID.data(), s.data(), n);
  return out;
}

// A buffer for the caller, released by WlanFreeMemory.
std::uint8_t* handOut(const std::vector<std::uint8_t>& v) {
  // malloc pairs with the std::free in WlanFreeMemory; a null return becomes kErrGenFailure in
  // handOutInto.
  auto* p = static_cast<std::uint8_t*>(std::malloc(v.size()));
  if (p != nullptr) std::memcpy(p, v.data(), v.size());
  return p;
}

}  // namespace

// ---- parsing ----

std::optional<NlInterface> parseInterfaceMessage(nlmsghdr* msg) {
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  if (msg == nullptr || genlmsg_parse(msg, 0, tb, NL80211_ATTR_MAX, nullptr) < 0) return {};
  const auto ifindex = u32(tb[NL80211_ATTR_IFINDEX]);
  if (!ifindex) return {};  // a wireless device without a network interface
  NlInterface out;
  out.ifindex = *ifindex;
  // Within the attribute, up to the terminator if there is one: the kernel's NUL is not
  // guaranteed to be inside the message.
  if (tb[NL80211_ATTR_IFNAME] != nullptr) {
    out.name = bytes(tb[NL80211_ATTR_IFNAME]);
    // c_str puts a terminator after the copied bytes, so strlen stops at the kernel's NUL or at
    // the attribute's end: "wlan0\0" (6 bytes) becomes "wlan0".
    out.name.resize(std::strlen(out.name.c_str()));
  }
  // 0 is NL80211_IFTYPE_UNSPECIFIED, so an interface without a type is never taken for a station.
  out.iftype = u32(tb[NL80211_ATTR_IFTYPE]).value_or(0);
  // Kept byte for byte; toConnection prefers it over the SSID found in the beacon's elements.
  if (tb[NL80211_ATTR_SSID] != nullptr) out.ssid = bytes(tb[NL80211_ATTR_SSID]);
  return out;
}

std::optional<NlBss> parseBssMessage(nlmsghdr* msg) {
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  if (msg == nullptr || genlmsg_parse(msg, 0, tb, NL80211_ATTR_MAX, nullptr) < 0) return {};
  nlattr* bss[NL80211_BSS_MAX + 1] = {};
  if (tb[NL80211_ATTR_BSS] == nullptr ||
      nla_parse_nested(bss, NL80211_BSS_MAX, tb[NL80211_ATTR_BSS], nullptr) < 0)
    return {};
  // Without a BSSID the entry cannot be matched to a station or reported, so it is dropped.
  const auto bssid = mac(bss[NL80211_BSS_BSSID]);
  if (!bssid) return {};
  NlBss out;
  out.bssid = *bssid;
  // The attribute carries a signed mBm value in a u32; the cast restores the sign, and a missing
  // one leaves signalMbm empty rather than 0.
  if (const auto mbm = u32(bss[NL80211_BSS_SIGNAL_MBM]))
    out.signalMbm = static_cast<std::int32_t>(*mbm);
  out.frequencyMHz = u32(bss[NL80211_BSS_FREQUENCY]).value_or(0);
  out.frequencyOffsetKHz = u32(bss[NL80211_BSS_FREQUENCY_OFFSET]).value_or(0);
  // A missing status compares unequal to the enum, so such an entry counts as not associated.
  out.associated = u32(bss[NL80211_BSS_STATUS]) == NL80211_BSS_STATUS_ASSOCIATED;
  if (nlattr* ies = bss[NL80211_BSS_INFORMATION_ELEMENTS])
    out.ssid = ssidFromElements(static_cast<const std::uint8_t*>(nla_data(ies)),
                                static_cast<std::size_t>(nla_len(ies)));
  out.beaconInterval = u16(bss[NL80211_BSS_BEACON_INTERVAL]).value_or(0);
  out.capability = u16(bss[NL80211_BSS_CAPABILITY]).value_or(0);
  out.tsf = u64(bss[NL80211_BSS_TSF]).value_or(0);
  return out;
}

std::optional<NlStation> parseStationMessage(nlmsghdr* msg) {
  nlattr* tb[NL80211_ATTR_MAX + 1] = {};
  if (msg == nullptr || genlmsg_parse(msg, 0, tb, NL80211_ATTR_MAX, nullptr) < 0) return {};
  const auto m = mac(tb[NL80211_ATTR_MAC]);
  if (!m) return {};
  NlStation out;
  out.mac = *m;
  nlattr* info[NL80211_STA_INFO_MAX + 1] = {};
  if (tb[NL80211_ATTR_STA_INFO] == nullptr ||
      nla_parse_nested(info, NL80211_STA_INFO_MAX, tb[NL80211_ATTR_STA_INFO], nullptr) < 0)
    return out;
  if (const auto s = u8(info[NL80211_STA_INFO_SIGNAL]))
    out.signalDbm = static_cast<std::int8_t>(*s);
  nlattr* rate[NL80211_RATE_INFO_MAX + 1] = {};
  if (info[NL80211_STA_INFO_RX_BITRATE] != nullptr &&
      nla_parse_nested(rate, NL80211_RATE_INFO_MAX, info[NL80211_STA_INFO_RX_BITRATE], nullptr) >=
          0) {
    // Both in units of 100 kbit/s; the 16-bit one saturates on fast links.
    if (const auto r32 = u32(rate[NL80211_RATE_INFO_BITRATE32])) out.rxKbps = *r32 * 100;
    else if (const auto r16 = u16(rate[NL80211_RATE_INFO_BITRATE])) out.rxKbps = *r16 * 100u;
  }
  return out;
}

std::optional<std::string> ssidFromElements(const std::uint8_t* ies, std::size_t len) {
  std::size_t i = 0;
  // Walks id-length-value elements; the first SSID element wins. {0, 4, 'h','o','m','e'} gives
  // "home", and a zero-length SSID gives an empty string, which differs from no element at all
  // (nullopt).
  while (i + 2 <= len) {
    const std::uint8_t id = ies[i];
    const std::size_t n = ies[i + 1];
    if (i + 2 + n > len) break;  // truncated element
    if (id == kElementSsid) return std::string(reinterpret_cast<const char*>(ies + i + 2), n);
    i += 2 + n;
  }
  return {};
}

// ---- mapping ----

std::uint32_t qualityFromDbm(std::int64_t dBm) {
  // Linear from -100 dBm (0) to -50 dBm (100): -68 dBm gives 2*32 = 64; anything outside is
  // clamped.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(2 * (dBm + 100), 0, 100));
}

WlanGuid guidForInterface(std::uint32_t ifindex) {
  WlanGuid g{};
  // Bytes 0 to 3 hold the index and bytes 4 to 15 the tag; interfaceFromGuid reads the index back
  // with the matching readU32.
  writeU32(g.data(), ifindex);
  std::copy(kGuidTag.begin(), kGuidTag.end(), g.begin() + 4);
  return g;
}

std::optional<std::uint32_t> interfaceFromGuid(const WlanGuid& guid) {
  if (!std::equal(kGuidTag.begin(), kGuidTag.end(), guid.begin() + 4)) return {};
  return readU32(guid.data());
}

bool isAssociatedStation(const NlInterface& iface, const std::vector<NlBss>& scan) {
  // Both conditions are needed: the scan may mark an entry associated on an interface that is not
  // in station mode.
  return iface.iftype == NL80211_IFTYPE_STATION &&
         std::any_of(scan.begin(), scan.end(), [](const NlBss& b) { return b.associated; });
}

WlanInterfaceEntry toInterfaceEntry(const NlInterface& iface, bool connected) {
  WlanInterfaceEntry e;
  e.guid = guidForInterface(iface.ifindex);
  // One unit per byte of the name, at most kInterfaceDescriptionUnits - 1 of them; longer names
  // are cut.
  const std::size_t n = std::min(iface.name.size(), kInterfaceDescriptionUnits - 1);
  for (std::size_t i = 0; i < n; ++i) e.description[i] = static_cast<unsigned char>(iface.name[i]);
  e.state = connected ? kInterfaceStateConnected : kStateNotConnected;
  return e;
}

WlanConnection toConnection(const NlInterface& iface, const NlBss& associated,
                            const std::optional<NlStation>& station) {
  WlanConnection c;
  c.state = kInterfaceStateConnected;
  // The interface's own SSID first, then the beacon's, then an empty SSID.
  c.ssid = toDot11Ssid(iface.ssid.value_or(associated.ssid.value_or("")));
  c.bssid = associated.bssid;
  std::optional<std::int64_t> dBm;
  // The station's dBm first, then the scan entry's mBm rounded; with neither, quality is 0.
  // Example: a station at -67 dBm gives quality 66.
  if (station && station->signalDbm) dBm = *station->signalDbm;
  else if (associated.signalMbm) dBm = dbmFromMbm(*associated.signalMbm);
  c.signalQuality = dBm ? qualityFromDbm(*dBm) : 0;
  c.rxRateKbps = station ? station->rxKbps : 0;
  return c;
}

wlanBssEntry toBssEntry(const NlBss& bss, const std::optional<NlStation>& station) {
  wlanBssEntry e;
  e.dot11Ssid = toDot11Ssid(bss.ssid.value_or(""));
  e.dot11Bssid = bss.bssid;
  // ESS wins when both bits are set; neither bit gives kBssTypeAny.
  e.dot11BssType = (bss.capability & kCapabilityEss)    ? kBssTypeInfrastructure
                   : (bss.capability & kCapabilityIbss) ? kBssTypeIndependent
                                                        : kBssTypeAny;
  if (bss.signalMbm) {
    e.lRssi = dbmFromMbm(*bss.signalMbm);
    e.uLinkQuality = qualityFromDbm(e.lRssi);
  } else if (bss.associated) {
    // The capture takes the access point's entry over the connection, so an entry without a
    // dBm value carries the connection's reading instead of a 0 dBm nobody measured.
    const bool measured = station && station->mac == bss.bssid && station->signalDbm;
    e.lRssi = measured ? *station->signalDbm : static_cast<std::int32_t>(signalQualityToRSSI(0));
    e.uLinkQuality = measured ? qualityFromDbm(e.lRssi) : 0;
  }
  e.bInRegDomain = 1;
  e.usBeaconPeriod = bss.beaconInterval;
  e.ullTimestamp = bss.tsf;
  e.usCapabilityInformation = bss.capability;
  // Reported in kHz: 2412 MHz with offset 0 gives 2412000.
  e.ulChCenterFrequency = bss.frequencyMHz * 1000 + bss.frequencyOffsetKHz;
  return e;
}

// ---- the seam ----

namespace {

// Maps each client handle to its own Nl80211Source; session() hands out shared_ptr copies, so a
// handle closed during another thread's call keeps its source alive until that call ends.
class Nl80211Wlan final : public WlanApi {
 public:
  explicit Nl80211Wlan(Nl80211Opener opener) : opener_(std::move(opener)) {}

  WlanResult WlanOpenHandle(std::uint32_t clientVersion, std::uint32_t* negotiatedVersion,
                            WlanHandle* handle) override {
    // The opener runs before the lock is taken, so a slow netlink open does not hold up other
    // handles; on failure the out-parameters are left untouched.
    std::shared_ptr<Nl80211Source> source = opener_();
    if (!source) return kErrServiceNotActive;
    std::lock_guard lock(mu_);
    *handle = next_++;
    *negotiatedVersion = std::min<std::uint32_t>(clientVersion, kWlanClientVersion);
    sessions_.emplace(*handle, std::move(source));
    return kWlanSuccess;
  }

  WlanResult WlanCloseHandle(WlanHandle handle) override {
    std::lock_guard lock(mu_);
    // Unknown or already-closed handles give kErrInvalidHandle.
    return sessions_.erase(handle) == 1 ? kWlanSuccess : kErrInvalidHandle;
  }

  WlanResult WlanEnumInterfaces(WlanHandle handle, std::uint8_t** list) override {
    const auto source = session(handle);
    if (!source) return kErrInvalidHandle;
    std::vector<NlInterface> ifaces;
    if (!source->interfaces(ifaces)) return kErrGenFailure;
    std::vector<WlanInterfaceEntry> entries;
    for (const auto& iface : ifaces) {
      std::vector<NlBss> scan;
      // Short-circuit: only station interfaces cost a scan dump, and a failed scan reports the
      // interface as not connected instead of failing the listing.
      const bool connected = iface.iftype == NL80211_IFTYPE_STATION &&
                             source->scanResults(iface.ifindex, scan) &&
                             isAssociatedStation(iface, scan);
      entries.push_back(toInterfaceEntry(iface, connected));
    }
    return handOutInto(encodeInterfaceList(entries), list);
  }

  WlanResult WlanQueryInterface(WlanHandle handle, const WlanGuid& guid, std::uint32_t opcode,
                                std::uint32_t* dataSize, std::uint8_t** data) override {
    const auto source = session(handle);
    if (!source) return kErrInvalidHandle;
    // Only the current-connection query is served; any other opcode gives kErrInvalidParameter.
    if (opcode != kOpcodeCurrentConnection) return kErrInvalidParameter;
    // Re-dumps the interface list on each query, so a GUID for an interface that has since gone
    // gives kErrNotFound.
    const auto iface = findInterface(*source, guid);
    if (!iface) return kErrNotFound;
    std::vector<NlBss> scan;
    if (!source->scanResults(iface->ifindex, scan)) return kErrGenFailure;
    const auto assoc =
        std::find_if(scan.begin(), scan.end(), [](const NlBss& b) { return b.associated; });
    // A failed scan is reported before this check, so kErrInvalidState means the dump worked but
    // nothing is associated.
    if (iface->iftype != NL80211_IFTYPE_STATION || assoc == scan.end()) return kErrInvalidState;
    // A missing station record still yields a connection; the signal then comes from the scan
    // entry.
    const auto ap = stationOf(*source, iface->ifindex, assoc->bssid);
    const auto buf = encodeConnection(toConnection(*iface, *assoc, ap));
    const WlanResult rc = handOutInto(buf, data);
    // The size is set only when the buffer was handed out.
    if (rc == kWlanSuccess) *dataSize = static_cast<std::uint32_t>(buf.size());
    return rc;
  }

  // The BSS-type and security arguments are not consulted; every cached entry is returned.
  WlanResult WlanGetNetworkBssList(WlanHandle handle, const WlanGuid& guid, std::uint32_t,
                                   bool, std::uint8_t** list) override {
    const auto source = session(handle);
    if (!source) return kErrInvalidHandle;
    // The index comes straight from the GUID, without listing interfaces first.
    const auto ifindex = interfaceFromGuid(guid);
    if (!ifindex) return kErrNotFound;
    std::vector<NlBss> scan;
    if (!source->scanResults(*ifindex, scan)) return kErrGenFailure;
    std::vector<wlanBssEntry> entries;
    entries.reserve(scan.size());
    for (const auto& b : scan) {
      std::optional<NlStation> ap;  // asked for only when the entry lacks a reading of its own
      if (b.associated && !b.signalMbm) ap = stationOf(*source, *ifindex, b.bssid);
      entries.push_back(toBssEntry(b, ap));
    }
    return handOutInto(encodeBssList(entries), list);
  }

  // Matches the malloc in handOut.
  void WlanFreeMemory(void* memory) override { std::free(memory); }

 private:
  std::shared_ptr<Nl80211Source> session(WlanHandle handle) {
    std::lock_guard lock(mu_);
    const auto it = sessions_.find(handle);
    return it == sessions_.end() ? nullptr : it->second;
  }

  // If the dump lists the BSSID more than once, the last match is kept; a failed dump gives
  // nullopt.
  static std::optional<NlStation> stationOf(Nl80211Source& source, std::uint32_t ifindex,
                                            const Dot11Mac& bssid) {
    std::vector<NlStation> stations;
    std::optional<NlStation> found;
    if (source.stations(ifindex, stations))
      for (const auto& s : stations)
        if (s.mac == bssid) found = s;
    return found;
  }

  static std::optional<NlInterface> findInterface(Nl80211Source& source, const WlanGuid& guid) {
    const auto ifindex = interfaceFromGuid(guid);
    std::vector<NlInterface> ifaces;
    if (!ifindex || !source.interfaces(ifaces)) return {};
    for (auto& i : ifaces)
      if (i.ifindex == *ifindex) return i;
    return {};
  }

  static WlanResult handOutInto(const std::vector<std::uint8_t>& buf, std::uint8_t** out) {
    *out = handOut(buf);
    // A null buffer, from a failed allocation, is reported as kErrGenFailure and the caller gets
    // null.
    return *out != nullptr ? kWlanSuccess : kErrGenFailure;
  }

  Nl80211Opener opener_;
  std::mutex mu_;
  std::map<WlanHandle, std::shared_ptr<Nl80211Source>> sessions_;  // one conversation each
  // Handles count up from 1 and are not reused within the object's life.
  WlanHandle next_ = 1;
};

}  // namespace

// The opener is called once for each WlanOpenHandle, not here.
std::unique_ptr<WlanApi> makeNl80211Wlan(Nl80211Opener opener) {
  return std::make_unique<Nl80211Wlan>(std::move(opener));
}

}  // namespace pelloran::wifi
