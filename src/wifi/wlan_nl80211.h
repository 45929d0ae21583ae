// The Linux half of the WLAN seam: what nl80211 reports about wireless interfaces, their
// association and the kernel's cached scan results, and how that becomes the WLAN records.
// Linux builds only.
#pragma once

#include <linux/netlink.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wifi/wlan.h"

namespace pelloran::wifi {

// ---- what the kernel reports (missing attributes stay at their defaults) ----

struct NlInterface {
  std::uint32_t ifindex = 0;
  std::string name;
  std::uint32_t iftype = 0;
  std::optional<std::string> ssid;  // newer kernels report it for a connected station
};

struct NlBss {
  Dot11Mac bssid{};
  std::optional<std::int32_t> signalMbm;  // 100 × dBm
  std::uint32_t frequencyMHz = 0;
  std::uint32_t frequencyOffsetKHz = 0;
  bool associated = false;
  std::optional<std::string> ssid;  // from the information elements
  std::uint16_t beaconInterval = 0;
  std::uint16_t capability = 0;
  std::uint64_t tsf = 0;
};

struct NlStation {
  Dot11Mac mac{};
  std::optional<std::int32_t> signalDbm;
  std::uint32_t rxKbps = 0;
};

// ---- parsing one reply message (pure; null or missing mandatory attribute gives nothing) ----

std::optional<NlInterface> parseInterfaceMessage(nlmsghdr* msg);
std::optional<NlBss> parseBssMessage(nlmsghdr* msg);
std::optional<NlStation> parseStationMessage(nlmsghdr* msg);
// The SSID element (id 0) of an information-element blob.
std::optional<std::string> ssidFromElements(const std::uint8_t* ies, std::size_t len);

// ---- mapping to the records ----

// Quality 0..100 from dBm, so that signalQualityToRSSI gives the dBm back.
std::uint32_t qualityFromDbm(std::int64_t dBm);
WlanGuid guidForInterface(std::uint32_t ifindex);
std::optional<std::uint32_t> interfaceFromGuid(const WlanGuid& guid);
bool isAssociatedStation(const NlInterface& iface, const std::vector<NlBss>& scan);
WlanInterfaceEntry toInterfaceEntry(const NlInterface& iface, bool connected);
WlanConnection toConnection(const NlInterface& iface, const NlBss& associated,
                            const std::optional<NlStation>& station);
// An associated entry without a dBm value of its own takes the station's (the access point's
// entry, when it matches).
wlanBssEntry toBssEntry(const NlBss& bss, const std::optional<NlStation>& station = {});

// ---- the kernel conversation ----

// One generic-netlink socket bound to a family: a request, then its replies until the dump
// ends, the kernel refuses, or a short time limit passes. One caller at a time.
class GenlConversation {
 public:
  // Null when the family is unknown to this kernel or there is no netlink socket.
  static std::unique_ptr<GenlConversation> open(const char* family);
  ~GenlConversation();
  GenlConversation(const GenlConversation&) = delete;
  GenlConversation& operator=(const GenlConversation&) = delete;

  // A dump request for cmd, carrying the 32-bit attribute attr = value unless attr is 0.
  // False when the kernel refuses it or does not finish in time; after a time-out the
  // conversation stays failed, since late replies would be mistaken for the next request's.
  bool dump(std::uint8_t cmd, std::uint16_t attr, std::uint32_t value,
            const std::function<void(nlmsghdr*)>& each);

 private:
  struct State;
  explicit GenlConversation(std::unique_ptr<State> st);
  std::unique_ptr<State> st_;
};

// One nl80211 conversation per client handle. Each query returns false when the kernel
// refuses or does not answer in time.
class Nl80211Source {
 public:
  virtual ~Nl80211Source() = default;
  virtual bool interfaces(std::vector<NlInterface>& out) = 0;
  virtual bool scanResults(std::uint32_t ifindex, std::vector<NlBss>& out) = 0;
  virtual bool stations(std::uint32_t ifindex, std::vector<NlStation>& out) = 0;
};

// Null when there is no nl80211 family (no wireless driver) or no netlink socket.
std::unique_ptr<Nl80211Source> openNl80211();

using Nl80211Opener = std::function<std::unique_ptr<Nl80211Source>()>;
// The WLAN seam served from nl80211; the opener gives one source per client handle.
std::unique_ptr<WlanApi> makeNl80211Wlan(Nl80211Opener opener);

}  // namespace pelloran::wifi
