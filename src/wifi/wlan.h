// The WLAN seam: the six Native Wifi procedures behind one interface, and the capture's helpers
// that talk to it. Windows binds the real wlanapi.dll (wifi_windows.cpp); Linux serves the same
// records from nl80211 (wifi_linux.cpp); tests hand out crafted records.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/context.h"
#include "wifi/gateway.h"
#include "wifi/wifi.h"
#include "wifi/wlan_records.h"

namespace pelloran::wifi {

using WlanHandle = std::uintptr_t;
using WlanResult = std::uint32_t;  // 0 is success

inline constexpr WlanResult kWlanSuccess = 0;
// ERROR_ACCESS_DENIED: the system withholds the link's details from this program (Windows does
// so while location access is off for desktop programs).
inline constexpr WlanResult kWlanAccessDenied = 5;
inline constexpr std::uint32_t kWlanClientVersion = 2;
inline constexpr std::uint32_t kOpcodeCurrentConnection = 7;
inline constexpr std::uint32_t kBssTypeAny = 3;

inline constexpr const char* kBand24GHz = "2.4 GHz";
inline constexpr const char* kBand5GHz = "5 GHz";
inline constexpr const char* kBand6GHz = "6 GHz";

// The six procedures with the arguments the capture passes; the reserved and absent ones are
// left out. Buffers handed out belong to the caller until it passes them to WlanFreeMemory.
class WlanApi {
 public:
  virtual ~WlanApi() = default;
  virtual WlanResult WlanOpenHandle(std::uint32_t clientVersion, std::uint32_t* negotiatedVersion,
                                    WlanHandle* handle) = 0;
  virtual WlanResult WlanCloseHandle(WlanHandle handle) = 0;
  virtual WlanResult WlanEnumInterfaces(WlanHandle handle, std::uint8_t** list) = 0;
  virtual WlanResult WlanQueryInterface(WlanHandle handle, const WlanGuid& guid,
                                        std::uint32_t opcode, std::uint32_t* dataSize,
                                        std::uint8_t** data) = 0;
  virtual WlanResult WlanGetNetworkBssList(WlanHandle handle, const WlanGuid& guid,
                                           std::uint32_t bssType, bool securityEnabled,
                                           std::uint8_t** list) = 0;
  virtual void WlanFreeMemory(void* memory) = 0;
};

// The platform's seam, alive for the whole process.
WlanApi& platformWlanApi();

using GatewayProber = std::function<GatewayResult(const core::Context&)>;

// The capture against any seam and gateway probe; platformCapture passes the platform's.
Sample captureWith(WlanApi& api, const GatewayProber& probe, const core::Context& ctx);

// ---- helpers over the seam ----

std::optional<WlanHandle> wlanOpenHandle(WlanApi& api);
void wlanCloseHandle(WlanApi& api, WlanHandle handle);
void wlanFreeMemory(WlanApi& api, void* memory);
std::optional<WlanInterfaceEntry> pickConnectedInterface(WlanApi& api, WlanHandle handle);
// Both give the call's result code through `rc` when asked.
std::optional<std::vector<std::uint8_t>> queryCurrentConnection(WlanApi& api, WlanHandle handle,
                                                                const WlanGuid& guid,
                                                                WlanResult* rc = nullptr);
std::optional<std::vector<wlanBssEntry>> bssList(WlanApi& api, WlanHandle handle,
                                                 const WlanGuid& guid, WlanResult* rc = nullptr);

// ---- pure mappings ----

std::string bssidString(const Dot11Mac& bytes);
std::string ssidString(const dot11Ssid& ssid);
std::int64_t signalQualityToRSSI(std::int64_t quality);
std::optional<wlanBssEntry> findBSS(const std::vector<wlanBssEntry>& entries, const std::string& bssid);
std::pair<std::int64_t, std::string> frequencyToChannel(std::int64_t mhz);
std::int64_t countOnChannel(const std::vector<wlanBssEntry>& entries, std::uint32_t kHz);

}  // namespace pelloran::wifi
