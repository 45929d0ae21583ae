// One reading of the Wi-Fi link and the default gateway, and its rating for people.
#pragma once

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "core/context.h"

namespace pelloran::wifi {

// The location-permission state a reading was taken under.
using LocationStatus = std::int64_t;
inline constexpr LocationStatus LocationGranted = 0;
inline constexpr LocationStatus LocationNotDetermined = 1;
inline constexpr LocationStatus LocationDenied = 2;
inline constexpr LocationStatus LocationUnknown = 3;  // stands for any value but 0, 1 and 2

// Zero or empty means "not measured", except GatewayLossPct (0 = no loss) and APsOnChannel
// (0 = no other network).
struct Sample {
  std::chrono::system_clock::time_point Time;
  bool Connected = false;
  std::string SSID;   // at most 32 bytes, as broadcast
  std::string BSSID;  // "aa:bb:cc:dd:ee:ff"
  std::int64_t RSSIdBm = 0;
  std::int64_t LinkSpeedMbps = 0;
  std::int64_t Channel = 0;
  std::string Band;  // "2.4 GHz", "5 GHz", "6 GHz"
  std::string GatewayIP;
  std::int64_t GatewayPingMs = 0;
  std::int64_t GatewayLossPct = 0;
  std::int64_t APsOnChannel = 0;
  wifi::LocationStatus LocationStatus = LocationGranted;
  // The platform's own permission code, when it reported one.
  std::optional<std::int64_t> LocationStatusRaw = std::nullopt;
};

// ---- capture ----

// One blocking reading of the Wi-Fi link, then the gateway probe bounded by ctx. Never fails:
// what cannot be measured stays zero or empty. A WLAN call the system refuses (access denied)
// makes the sample LocationDenied with the refusal's code; a refused connection query also
// leaves it not Connected.
Sample Capture(const core::Context& ctx);
Sample platformCapture(const core::Context& ctx);

// ---- rating ----

inline constexpr std::int64_t TierPoor = 0;
inline constexpr std::int64_t TierUsable = 1;
inline constexpr std::int64_t TierGood = 2;
inline constexpr std::int64_t TierExcellent = 3;

struct Rating {
  std::int64_t Tier = TierPoor;
  std::string Headline;
  std::string Detail;
  std::int64_t Bars = 0;  // Tier + 1; 0 when not connected
};

// Pure: reads only the sample. A signal that was not measured (RSSIdBm 0) is never rated:
// the verdict says so and only the router's answers, if any, set the tier.
Rating Rate(Sample s);

std::string detailFor(const Sample& s, std::int64_t tier, bool gatewayAnswered,
                      std::int64_t signalTier, std::int64_t latencyTier, std::int64_t lossTier);
std::int64_t rateRSSI(std::int64_t dBm);
std::int64_t ratePing(std::int64_t ms);
std::int64_t rateLoss(std::int64_t pct);
std::int64_t minTier(std::initializer_list<std::int64_t> tiers);
std::string headlineFor(std::int64_t tier);
std::int64_t barsFor(std::int64_t tier);
std::string signalAdjective(std::int64_t tier);

}  // namespace pelloran::wifi
