// The capture: one client handle, the connected interface, its connection and the BSS entries
// heard around it, then the gateway probe on every path.
#include <algorithm>
#include <tuple>

#include "core/text.h"
#include "wifi/wlan.h"

namespace pelloran::wifi {

namespace {

// Closes the handle when the capture returns, after the gateway probe.
class HandleCloser {
 public:
  HandleCloser(WlanApi& api, WlanHandle h) : api_(api), h_(h) {}
  // Copying is deleted, so the handle is closed exactly once, by the single closer that owns it.
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() { wlanCloseHandle(api_, h_); }

 private:
  WlanApi& api_;
  WlanHandle h_;
};

// Link speed is the receive rate in kbps, truncated to whole Mbps: 866700 kbps gives 866 Mbps. The
// RSSI set here is only an estimate from signal quality; readAccessPoint overwrites it when the
// connected BSS is found.
void readConnection(Sample& s, const std::vector<std::uint8_t>& attributes) {
  const WlanConnection c = decodeConnection(attributes.data());
  s.SSID = ssidString(c.ssid);
  s.BSSID = bssidString(c.bssid);
  s.LinkSpeedMbps = c.rxRateKbps / 1000;
  s.RSSIdBm = signalQualityToRSSI(c.signalQuality);
}

void readAccessPoint(Sample& s, const std::vector<wlanBssEntry>& entries) {
  // The lookup compares BSSIDs as text, so readConnection must have set s.BSSID before this runs.
  const auto ap = findBSS(entries, s.BSSID);
  if (!ap) return;
  s.RSSIdBm = ap->lRssi;
  // The centre frequency arrives in kHz and is converted to MHz first: 2437000 kHz becomes 2437
  // MHz, which is channel 6 on 2.4 GHz.
  std::tie(s.Channel, s.Band) = frequencyToChannel(ap->ulChCenterFrequency / 1000);
  // The connected access point is itself among the entries on its frequency, so one is subtracted:
  // 4 entries give 3 neighbours. The result is floored at zero.
  s.APsOnChannel = std::max<std::int64_t>(countOnChannel(entries, ap->ulChCenterFrequency) - 1, 0);
}

void readWifi(Sample& s, WlanApi& api, WlanHandle handle) {
  const auto iface = pickConnectedInterface(api, handle);
  // Without an interface in the connected state, Connected stays false and every Wi-Fi reading
  // keeps its default.
  if (!iface) return;
  s.Connected = true;
  WlanResult queryRc = kWlanSuccess, bssRc = kWlanSuccess;
  if (const auto attributes = queryCurrentConnection(api, handle, iface->guid, &queryRc))
    readConnection(s, *attributes);
  if (const auto entries = bssList(api, handle, iface->guid, &bssRc)) readAccessPoint(s, *entries);
  // A refusal is the system's permission speaking, not a missing value. Nothing is kept from one
  // capture to the next, so the readings come back with the first capture after access is allowed.
  if (queryRc == kWlanAccessDenied || bssRc == kWlanAccessDenied) {
    s.LocationStatus = LocationDenied;
    s.LocationStatusRaw = kWlanAccessDenied;
  }
  // Without the connection's details nothing of the link is known: the refused call counts as
  // the failed API that leaves Connected false.
  if (queryRc == kWlanAccessDenied) s.Connected = false;
}

}  // namespace

Sample Capture(const core::Context& ctx) { return platformCapture(ctx); }

Sample platformCapture(const core::Context& ctx) {
  return captureWith(platformWlanApi(), gatewayProbe, ctx);
}

Sample captureWith(WlanApi& api, const GatewayProber& probe, const core::Context& ctx) {
  Sample s;
  s.Time = std::chrono::system_clock::now();
  // The closer is built only when the open succeeds, so a failed open closes nothing.
  std::optional<HandleCloser> closer;
  if (const auto handle = wlanOpenHandle(api)) {
    closer.emplace(api, *handle);
    readWifi(s, api, *handle);
  }
  // The probe runs whether or not the handle opened, so gateway figures are filled even when there
  // is no Wi-Fi.
  const GatewayResult g = probe(ctx);
  s.GatewayPingMs = g.pingMs;
  s.GatewayLossPct = g.lossPct;
  s.GatewayIP = g.ip;
  return s;
}

// ---- helpers over the seam ----

std::optional<WlanHandle> wlanOpenHandle(WlanApi& api) {
  std::uint32_t negotiated = 0;
  WlanHandle handle = 0;
  // The negotiated version is not checked; any success result is accepted.
  if (api.WlanOpenHandle(kWlanClientVersion, &negotiated, &handle) != kWlanSuccess) return {};
  return handle;
}

void wlanCloseHandle(WlanApi& api, WlanHandle handle) { api.WlanCloseHandle(handle); }

void wlanFreeMemory(WlanApi& api, void* memory) { api.WlanFreeMemory(memory); }

std::optional<WlanInterfaceEntry> pickConnectedInterface(WlanApi& api, WlanHandle handle) {
  std::uint8_t* list = nullptr;
  if (api.WlanEnumInterfaces(handle, &list) != kWlanSuccess || list == nullptr) return {};
  std::optional<WlanInterfaceEntry> found;
  const std::uint32_t n = interfaceListCount(list);
  // The first connected interface in enumeration order wins, and the loop stops as soon as one is
  // found.
  for (std::uint32_t i = 0; i < n && !found; ++i) {
    const std::uint8_t* entry = interfaceListEntry(list, i);
    if (readU32(entry + kInterfaceStateOffset) == kInterfaceStateConnected)
      found = decodeInterfaceEntry(entry);
  }
  wlanFreeMemory(api, list);
  return found;
}

std::optional<std::vector<std::uint8_t>> queryCurrentConnection(WlanApi& api, WlanHandle handle,
                                                                const WlanGuid& guid,
                                                                WlanResult* rc) {
  std::uint32_t size = 0;
  std::uint8_t* data = nullptr;
  const WlanResult result =
      api.WlanQueryInterface(handle, guid, kOpcodeCurrentConnection, &size, &data);
  if (rc != nullptr) *rc = result;
  if (result != kWlanSuccess || data == nullptr) return {};
  std::optional<std::vector<std::uint8_t>> out;
  // A buffer shorter than kConnectionAttributesSize gives nullopt even though rc reports success.
  // Only the fixed-size prefix is copied, before the system's buffer is freed.
  if (size >= kConnectionAttributesSize) out.emplace(data, data + kConnectionAttributesSize);
  wlanFreeMemory(api, data);
  return out;
}

std::optional<std::vector<wlanBssEntry>> bssList(WlanApi& api, WlanHandle handle,
                                                 const WlanGuid& guid, WlanResult* rc) {
  std::uint8_t* list = nullptr;
  const WlanResult result = api.WlanGetNetworkBssList(handle, guid, kBssTypeAny, false, &list);
  if (rc != nullptr) *rc = result;
  if (result != kWlanSuccess || list == nullptr) return {};
  std::vector<wlanBssEntry> entries;
  const std::uint32_t n = bssListCount(list);
  entries.reserve(n);
  // Every entry is decoded into a copy, so nothing refers to the list after it is freed.
  for (std::uint32_t i = 0; i < n; ++i) entries.push_back(decodeBssEntry(bssListEntry(list, i)));
  wlanFreeMemory(api, list);
  return entries;
}

// ---- pure mappings ----

std::string bssidString(const Dot11Mac& bytes) {
  return core::macText(bytes.data());
}

std::string ssidString(const dot11Ssid& ssid) {
  // The declared length is clamped to kSsidMaxBytes. The bytes are kept as they are, with no check
  // that they are valid text.
  const std::size_t n = std::min<std::size_t>(ssid.uSSIDLength, kSsidMaxBytes);
  return std::string(reinterpret_cast<const char*>(ssid.ucSSID.data()), n);
}

std::int64_t signalQualityToRSSI(std::int64_t quality) {
  // Quality maps linearly from 0..100 onto -100..-50 dBm: 60 gives 60*50/100 - 100 = -70.
  if (quality <= 0) return -100;
  if (quality >= 100) return -50;
  return quality * 50 / 100 - 100;
}

std::optional<wlanBssEntry> findBSS(const std::vector<wlanBssEntry>& entries,
                                    const std::string& bssid) {
  for (const auto& e : entries)
    if (bssidString(e.dot11Bssid) == bssid) return e;
  return {};
}

std::pair<std::int64_t, std::string> frequencyToChannel(std::int64_t mhz) {
  if (mhz == 2484) return {14, kBand24GHz};
  // 2412 gives (2412-2407)/5 = channel 1, 5180 gives channel 36 and 5955 gives 6 GHz channel 1.
  // 2484 is caught above as channel 14. Any other frequency gives channel 0 and an empty band.
  if (mhz >= 2412 && mhz <= 2472) return {(mhz - 2407) / 5, kBand24GHz};
  if (mhz >= 5160 && mhz <= 5885) return {(mhz - 5000) / 5, kBand5GHz};
  if (mhz >= 5955 && mhz <= 7115) return {(mhz - 5950) / 5, kBand6GHz};
  return {0, ""};
}

std::int64_t countOnChannel(const std::vector<wlanBssEntry>& entries, std::uint32_t kHz) {
  // Only an exact match in kHz counts, so only entries with the same centre frequency are counted.
  return std::count_if(entries.begin(), entries.end(),
                       [kHz](const wlanBssEntry& e) { return e.ulChCenterFrequency == kHz; });
}

}  // namespace pelloran::wifi
