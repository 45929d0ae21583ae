// The Native Wifi records the capture reads, with their byte layout written down once: the
// decoders serve the capture, the encoders serve the Linux layer and the tests' fake seam.
// All integers are little-endian; offsets are from the start of each record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelloran::wifi {

using WlanGuid = std::array<std::uint8_t, 16>;
using Dot11Mac = std::array<std::uint8_t, 6>;

// ---- sizes and offsets ----

inline constexpr std::size_t kInterfaceListHeader = 8;  // count, current index
inline constexpr std::size_t kInterfaceEntrySize = 532;
inline constexpr std::size_t kInterfaceDescriptionOffset = 16;
inline constexpr std::size_t kInterfaceDescriptionUnits = 256;
inline constexpr std::size_t kInterfaceStateOffset = 528;
inline constexpr std::uint32_t kInterfaceStateConnected = 1;
inline constexpr std::uint32_t kInterfaceStateDisconnected = 4;

inline constexpr std::size_t kConnectionAttributesSize = 604;
inline constexpr std::size_t kConnectionStateOffset = 0;
inline constexpr std::size_t kConnectionSsidOffset = 520;  // dot11Ssid: length, then bytes
inline constexpr std::size_t kConnectionBssidOffset = 560;
inline constexpr std::size_t kConnectionSignalQualityOffset = 576;
inline constexpr std::size_t kConnectionRxRateOffset = 580;
inline constexpr std::size_t kConnectionTxRateOffset = 584;

inline constexpr std::size_t kBssListHeader = 8;  // total size, count
inline constexpr std::size_t kBssEntrySize = 360;
inline constexpr std::size_t kDot11SsidSize = 36;
inline constexpr std::size_t kSsidMaxBytes = 32;
inline constexpr std::size_t kRateSetRates = 126;

// ---- records ----

struct dot11Ssid {
  std::uint32_t uSSIDLength = 0;  // bytes used; may claim more than 32
  std::array<std::uint8_t, kSsidMaxBytes> ucSSID{};
};

struct wlanRateSet {
  std::uint32_t uRateSetLength = 0;
  std::array<std::uint16_t, kRateSetRates> usRateSet{};
};

// One BSS entry, 360 bytes in the API's layout.
struct wlanBssEntry {
  wifi::dot11Ssid dot11Ssid;
  std::uint32_t uPhyId = 0;
  Dot11Mac dot11Bssid{};
  std::uint32_t dot11BssType = 0;
  std::uint32_t dot11BssPhyType = 0;
  std::int32_t lRssi = 0;  // dBm
  std::uint32_t uLinkQuality = 0;
  std::uint8_t bInRegDomain = 0;
  std::uint16_t usBeaconPeriod = 0;
  std::uint64_t ullTimestamp = 0;
  std::uint64_t ullHostTimestamp = 0;
  std::uint16_t usCapabilityInformation = 0;
  std::uint32_t ulChCenterFrequency = 0;  // kHz
  wifi::wlanRateSet wlanRateSet;
  std::uint32_t ulIeOffset = 0;
  std::uint32_t ulIeSize = 0;
};

// One entry of the interface list, 532 bytes.
struct WlanInterfaceEntry {
  WlanGuid guid{};
  std::array<char16_t, kInterfaceDescriptionUnits> description{};  // not read by the capture
  std::uint32_t state = 0;
};

// The fields of the 604-byte connection attributes that matter here.
struct WlanConnection {
  std::uint32_t state = kInterfaceStateConnected;
  wifi::dot11Ssid ssid;
  Dot11Mac bssid{};
  std::uint32_t signalQuality = 0;  // 0..100
  std::uint32_t rxRateKbps = 0;
  std::uint32_t txRateKbps = 0;
};

// ---- raw little-endian access (bounds are the caller's) ----

std::uint16_t readU16(const std::uint8_t* p);
std::uint32_t readU32(const std::uint8_t* p);
std::uint64_t readU64(const std::uint8_t* p);
void writeU16(std::uint8_t* p, std::uint16_t v);
void writeU32(std::uint8_t* p, std::uint32_t v);
void writeU64(std::uint8_t* p, std::uint64_t v);

// ---- decoding: read straight from an API buffer ----

std::uint32_t interfaceListCount(const std::uint8_t* list);
WlanInterfaceEntry decodeInterfaceEntry(const std::uint8_t* entry);
const std::uint8_t* interfaceListEntry(const std::uint8_t* list, std::uint32_t i);
wifi::dot11Ssid decodeDot11Ssid(const std::uint8_t* p);
WlanConnection decodeConnection(const std::uint8_t* attributes);  // 604 bytes
std::uint32_t bssListCount(const std::uint8_t* list);
const std::uint8_t* bssListEntry(const std::uint8_t* list, std::uint32_t i);
wlanBssEntry decodeBssEntry(const std::uint8_t* entry);

// ---- encoding: build buffers in the API's layout ----

std::vector<std::uint8_t> encodeInterfaceList(const std::vector<WlanInterfaceEntry>& entries);
std::vector<std::uint8_t> encodeConnection(const WlanConnection& c);
std::vector<std::uint8_t> encodeBssList(const std::vector<wlanBssEntry>& entries);
void encodeBssEntry(const wlanBssEntry& e, std::uint8_t* out);  // 360 bytes
void encodeDot11Ssid(const wifi::dot11Ssid& s, std::uint8_t* out);

}  // namespace pelloran::wifi
