// A WLAN seam that hands out crafted records and remembers what the capture did with them.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "wifi/wlan.h"

namespace pelloran::wifi::testing {

// Each call returns its configured result and, on success with data, a freshly allocated copy of
// the configured records, tracked in live. Arguments and handle use are recorded, so a test can
// run one capture and then read the counters.
class FakeWlan : public WlanApi {
 public:
  // ---- what the calls return ----
  WlanResult openResult = kWlanSuccess;
  WlanResult enumResult = kWlanSuccess;
  WlanResult queryResult = kWlanSuccess;
  WlanResult bssResult = kWlanSuccess;
  // Each flag makes a successful call hand back a null buffer, to exercise success-without-data
  // paths.
  bool enumAbsent = false, queryAbsent = false, bssAbsent = false;
  std::vector<WlanInterfaceEntry> interfaces;
  std::vector<std::uint8_t> connection;  // handed out as is, its size reported with it
  std::vector<wlanBssEntry> bss;

  // ---- what the capture did ----
  int opened = 0;
  int closed = 0;
  std::vector<WlanGuid> queried;    // connection queries, in order
  std::vector<WlanGuid> bssAsked;   // BSS list requests, in order
  std::vector<std::uint32_t> opcodes;
  std::vector<std::uint32_t> bssTypes;
  // Starts true, so a recorded false shows that the capture passed false.
  bool securityFlag = true;
  int bad = 0;  // frees of unknown pointers and calls with a wrong handle
  std::set<void*> live;  // handed out and not yet freed

  // check() compares every handle passed in against this value.
  static constexpr WlanHandle kHandle = 0x5151;

  WlanResult WlanOpenHandle(std::uint32_t clientVersion, std::uint32_t* negotiated,
                            WlanHandle* handle) override {
    // A wrong client version is counted as bad but does not stop the open.
    if (clientVersion != kWlanClientVersion) ++bad;
    // On failure nothing is written through negotiated or handle, and opened stays 0, so later
    // calls count as bad.
    if (openResult != kWlanSuccess) return openResult;
    ++opened;
    *negotiated = clientVersion;
    *handle = kHandle;
    return kWlanSuccess;
  }
  WlanResult WlanCloseHandle(WlanHandle handle) override {
    check(handle);
    ++closed;
    return kWlanSuccess;
  }
  WlanResult WlanEnumInterfaces(WlanHandle handle, std::uint8_t** list) override {
    check(handle);
    *list = (enumResult != kWlanSuccess || enumAbsent) ? nullptr
                                                        : hand(encodeInterfaceList(interfaces));
    return enumResult;
  }
  WlanResult WlanQueryInterface(WlanHandle handle, const WlanGuid& guid, std::uint32_t opcode,
                                std::uint32_t* size, std::uint8_t** data) override {
    check(handle);
    queried.push_back(guid);
    opcodes.push_back(opcode);
    // Size and data stay 0 and null unless the call succeeds with data. The size is that of
    // connection as is, even when shortened.
    const bool give = queryResult == kWlanSuccess && !queryAbsent;
    *size = give ? static_cast<std::uint32_t>(connection.size()) : 0;
    *data = give ? hand(connection) : nullptr;
    return queryResult;
  }
  WlanResult WlanGetNetworkBssList(WlanHandle handle, const WlanGuid& guid, std::uint32_t bssType,
                                   bool securityEnabled, std::uint8_t** list) override {
    check(handle);
    bssAsked.push_back(guid);
    bssTypes.push_back(bssType);
    securityFlag = securityEnabled;
    *list = (bssResult != kWlanSuccess || bssAbsent) ? nullptr : hand(encodeBssList(bss));
    return bssResult;
  }
  void WlanFreeMemory(void* memory) override {
    // erase returns 1 only for a pointer still live, so a double free or a foreign pointer raises
    // bad.
    if (live.erase(memory) != 1) ++bad;
    delete[] static_cast<std::uint8_t*>(memory);
  }

  ~FakeWlan() override {
    // Frees buffers the capture never released. Tests read live before the fake is destroyed.
    for (void* p : live) delete[] static_cast<std::uint8_t*>(p);
  }

 private:
  std::uint8_t* hand(const std::vector<std::uint8_t>& v) {
    // The extra byte makes even an empty record a distinct, non-null pointer that can be tracked
    // and freed.
    auto* p = new std::uint8_t[v.size() + 1];  // never zero-sized
    std::copy(v.begin(), v.end(), p);
    live.insert(p);
    return p;
  }
  void check(WlanHandle h) {
    // opened == closed means no handle is open, so any call after the close counts as bad, like a
    // wrong handle.
    if (h != kHandle || opened == closed) ++bad;
  }
};

// ---- record builders ----

inline WlanGuid guidOf(std::uint8_t n) {
  WlanGuid g{};
  g.fill(n);
  return g;
}

inline WlanInterfaceEntry interfaceEntry(std::uint8_t n, std::uint32_t state) {
  WlanInterfaceEntry e;
  e.guid = guidOf(n);
  e.state = state;
  return e;
}

// Copies at most the array's capacity. claimed overrides the stored length, so a test can claim
// more bytes than are stored.
inline dot11Ssid ssidOf(const std::string& s, std::optional<std::uint32_t> claimed = {}) {
  dot11Ssid out;
  for (std::size_t i = 0; i < s.size() && i < out.ucSSID.size(); ++i)
    out.ucSSID[i] = static_cast<std::uint8_t>(s[i]);
  out.uSSIDLength = claimed.value_or(static_cast<std::uint32_t>(s.size()));
  return out;
}

// All MACs share one prefix; macOf(0xe5) is kApBssid.
inline Dot11Mac macOf(std::uint8_t last) { return {0x00, 0x1a, 0x2b, 0xc3, 0xd4, last}; }

inline std::vector<std::uint8_t> connectionOf(const std::string& ssid, Dot11Mac bssid,
                                              std::uint32_t quality, std::uint32_t rxKbps) {
  WlanConnection c;
  c.ssid = ssidOf(ssid);
  c.bssid = bssid;
  c.signalQuality = quality;
  c.rxRateKbps = rxKbps;
  return encodeConnection(c);
}

inline wlanBssEntry bssEntry(Dot11Mac bssid, std::int32_t rssi, std::uint32_t kHz) {
  wlanBssEntry e;
  e.dot11Bssid = bssid;
  e.lRssi = rssi;
  e.ulChCenterFrequency = kHz;
  return e;
}

}  // namespace pelloran::wifi::testing
