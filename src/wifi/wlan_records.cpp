/*
 * Moves the Native Wifi records between structs and byte buffers, field by field, at fixed offsets
 * and always least significant byte first, so the bytes are the same on any host. Each decoder
 * takes a pointer to the start of a record and copies every field it knows into the matching
 * struct. Each encoder does the reverse, and the list encoders size one vector for the header plus
 * all entries, then place entry i at header + i × entry size. The count and entry helpers walk a
 * list the same way: read the count, then step from the end of the header. No length is ever
 * checked, so every pointer must reach at least a full record.
 */
#include "wifi/wlan_records.h"

#include <cstring>

namespace pelloran::wifi {

namespace {

// ---- offsets inside one 360-byte BSS entry ----
constexpr std::size_t kBssPhyId = 36;
// The BSSID takes bytes 40 to 45; nothing reads or writes bytes 46 and 47, so an encoded entry
// leaves them zero.
constexpr std::size_t kBssBssid = 40;
constexpr std::size_t kBssType = 48;
constexpr std::size_t kBssPhyType = 52;
constexpr std::size_t kBssRssi = 56;
constexpr std::size_t kBssLinkQuality = 60;
// The flag at 64 is a single byte, and byte 65 is left unused so that the beacon period starts at
// an even offset.
constexpr std::size_t kBssInRegDomain = 64;
constexpr std::size_t kBssBeaconPeriod = 66;
// The beacon period ends at 67, so bytes 68 to 71 lie unused; the two 8-byte timestamps then fill
// 72 to 87.
constexpr std::size_t kBssTimestamp = 72;
constexpr std::size_t kBssHostTimestamp = 80;
constexpr std::size_t kBssCapability = 88;
constexpr std::size_t kBssCenterFrequency = 92;
// The rate set is a 4-byte length plus 126 two-byte rates, 96 + 4 + 252 = 352, which is exactly
// where the information-element offset begins; that offset and the size at 356 end the entry at
// byte 360.
constexpr std::size_t kBssRateSet = 96;
constexpr std::size_t kBssIeOffset = 352;
constexpr std::size_t kBssIeSize = 356;

// Builds the value one byte at a time with byte i shifted left by 8 × i, so the bytes {0x34, 0x12}
// read as a uint16_t give 0x1234 whatever the host's byte order.
template <class T>
T readLE(const std::uint8_t* p) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(p[i]) << (8 * i)));
  return v;
}

// Stores the lowest byte first; the cast to uint8_t keeps only the low 8 bits of each shifted
// value, so 0x1234 is written as 0x34 then 0x12.
template <class T>
void writeLE(std::uint8_t* p, T v) {
  for (std::size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

std::uint16_t readU16(const std::uint8_t* p) { return readLE<std::uint16_t>(p); }
std::uint32_t readU32(const std::uint8_t* p) { return readLE<std::uint32_t>(p); }
std::uint64_t readU64(const std::uint8_t* p) { return readLE<std::uint64_t>(p); }
void writeU16(std::uint8_t* p, std::uint16_t v) { writeLE(p, v); }
void writeU32(std::uint8_t* p, std::uint32_t v) { writeLE(p, v); }
void writeU64(std::uint8_t* p, std::uint64_t v) { writeLE(p, v); }

// ---- decoding ----

std::uint32_t interfaceListCount(const std::uint8_t* list) { return readU32(list); }

// Entries follow the 8-byte header at 532-byte steps, so entry 2 starts at 8 + 2 × 532 = 1072; i
// is widened to size_t before the multiply so the offset is not computed in 32 bits.
const std::uint8_t* interfaceListEntry(const std::uint8_t* list, std::uint32_t i) {
  return list + kInterfaceListHeader + std::size_t{i} * kInterfaceEntrySize;
}

// The GUID is the first 16 bytes, then 256 UTF-16 units fill bytes 16 to 527, and the 4-byte state
// takes 528 to 531.
WlanInterfaceEntry decodeInterfaceEntry(const std::uint8_t* entry) {
  WlanInterfaceEntry e;
  std::memcpy(e.guid.data(), entry, e.guid.size());
  for (std::size_t i = 0; i < kInterfaceDescriptionUnits; ++i)
    e.description[i] = static_cast<char16_t>(readU16(entry + kInterfaceDescriptionOffset + 2 * i));
  e.state = readU32(entry + kInterfaceStateOffset);
  return e;
}

// All 32 SSID bytes are copied whatever the length says, and the length is kept exactly as stored,
// even above 32.
dot11Ssid decodeDot11Ssid(const std::uint8_t* p) {
  dot11Ssid s;
  s.uSSIDLength = readU32(p);
  std::memcpy(s.ucSSID.data(), p + 4, s.ucSSID.size());
  return s;
}

// Only these six fields are taken from the 604-byte record; every other byte is ignored.
WlanConnection decodeConnection(const std::uint8_t* a) {
  WlanConnection c;
  c.state = readU32(a + kConnectionStateOffset);
  c.ssid = decodeDot11Ssid(a + kConnectionSsidOffset);
  std::memcpy(c.bssid.data(), a + kConnectionBssidOffset, c.bssid.size());
  c.signalQuality = readU32(a + kConnectionSignalQualityOffset);
  c.rxRateKbps = readU32(a + kConnectionRxRateOffset);
  c.txRateKbps = readU32(a + kConnectionTxRateOffset);
  return c;
}

// Unlike the interface list, this header puts the total size first, so the entry count is at byte
// 4.
std::uint32_t bssListCount(const std::uint8_t* list) { return readU32(list + 4); }

const std::uint8_t* bssListEntry(const std::uint8_t* list, std::uint32_t i) {
  return list + kBssListHeader + std::size_t{i} * kBssEntrySize;
}

wlanBssEntry decodeBssEntry(const std::uint8_t* p) {
  wlanBssEntry e;
  e.dot11Ssid = decodeDot11Ssid(p);
  e.uPhyId = readU32(p + kBssPhyId);
  std::memcpy(e.dot11Bssid.data(), p + kBssBssid, e.dot11Bssid.size());
  e.dot11BssType = readU32(p + kBssType);
  e.dot11BssPhyType = readU32(p + kBssPhyType);
  // The signed RSSI is stored as 32 raw bits, so 0xFFFFFFC4 reads back as -60.
  e.lRssi = static_cast<std::int32_t>(readU32(p + kBssRssi));
  e.uLinkQuality = readU32(p + kBssLinkQuality);
  e.bInRegDomain = p[kBssInRegDomain];
  e.usBeaconPeriod = readU16(p + kBssBeaconPeriod);
  e.ullTimestamp = readU64(p + kBssTimestamp);
  e.ullHostTimestamp = readU64(p + kBssHostTimestamp);
  e.usCapabilityInformation = readU16(p + kBssCapability);
  e.ulChCenterFrequency = readU32(p + kBssCenterFrequency);
  // The rate-set length is kept as stored, and all 126 slots are read whatever it says.
  e.wlanRateSet.uRateSetLength = readU32(p + kBssRateSet);
  for (std::size_t i = 0; i < kRateSetRates; ++i)
    e.wlanRateSet.usRateSet[i] = readU16(p + kBssRateSet + 4 + 2 * i);
  e.ulIeOffset = readU32(p + kBssIeOffset);
  e.ulIeSize = readU32(p + kBssIeSize);
  return e;
}

// ---- encoding ----

void encodeDot11Ssid(const dot11Ssid& s, std::uint8_t* out) {
  writeU32(out, s.uSSIDLength);
  std::memcpy(out + 4, s.ucSSID.data(), s.ucSSID.size());
}

// The vector starts zero-filled, so the header's second word, the current index, stays 0.
std::vector<std::uint8_t> encodeInterfaceList(const std::vector<WlanInterfaceEntry>& entries) {
  std::vector<std::uint8_t> buf(kInterfaceListHeader + entries.size() * kInterfaceEntrySize);
  writeU32(buf.data(), static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint8_t* p = buf.data() + kInterfaceListHeader + i * kInterfaceEntrySize;
    std::memcpy(p, entries[i].guid.data(), entries[i].guid.size());
    for (std::size_t u = 0; u < kInterfaceDescriptionUnits; ++u)
      writeU16(p + kInterfaceDescriptionOffset + 2 * u, entries[i].description[u]);
    writeU32(p + kInterfaceStateOffset, entries[i].state);
  }
  return buf;
}

// The bytes this encoder does not write stay zero from the vector's initial fill.
std::vector<std::uint8_t> encodeConnection(const WlanConnection& c) {
  std::vector<std::uint8_t> buf(kConnectionAttributesSize);
  writeU32(buf.data() + kConnectionStateOffset, c.state);
  encodeDot11Ssid(c.ssid, buf.data() + kConnectionSsidOffset);
  std::memcpy(buf.data() + kConnectionBssidOffset, c.bssid.data(), c.bssid.size());
  writeU32(buf.data() + kConnectionSignalQualityOffset, c.signalQuality);
  writeU32(buf.data() + kConnectionRxRateOffset, c.rxRateKbps);
  writeU32(buf.data() + kConnectionTxRateOffset, c.txRateKbps);
  return buf;
}

void encodeBssEntry(const wlanBssEntry& e, std::uint8_t* p) {
  // Clearing the whole 360 bytes first makes the unused gaps zero even when the caller's buffer
  // held something else.
  std::memset(p, 0, kBssEntrySize);
  encodeDot11Ssid(e.dot11Ssid, p);
  writeU32(p + kBssPhyId, e.uPhyId);
  std::memcpy(p + kBssBssid, e.dot11Bssid.data(), e.dot11Bssid.size());
  writeU32(p + kBssType, e.dot11BssType);
  writeU32(p + kBssPhyType, e.dot11BssPhyType);
  // -60 becomes 0xFFFFFFC4 here, which decodeBssEntry turns back into -60.
  writeU32(p + kBssRssi, static_cast<std::uint32_t>(e.lRssi));
  writeU32(p + kBssLinkQuality, e.uLinkQuality);
  p[kBssInRegDomain] = e.bInRegDomain;
  writeU16(p + kBssBeaconPeriod, e.usBeaconPeriod);
  writeU64(p + kBssTimestamp, e.ullTimestamp);
  writeU64(p + kBssHostTimestamp, e.ullHostTimestamp);
  writeU16(p + kBssCapability, e.usCapabilityInformation);
  writeU32(p + kBssCenterFrequency, e.ulChCenterFrequency);
  writeU32(p + kBssRateSet, e.wlanRateSet.uRateSetLength);
  for (std::size_t i = 0; i < kRateSetRates; ++i)
    writeU16(p + kBssRateSet + 4 + 2 * i, e.wlanRateSet.usRateSet[i]);
  writeU32(p + kBssIeOffset, e.ulIeOffset);
  writeU32(p + kBssIeSize, e.ulIeSize);
}

// The first header word is the size of the whole buffer, header included: two entries give 8 + 2 ×
// 360 = 728.
std::vector<std::uint8_t> encodeBssList(const std::vector<wlanBssEntry>& entries) {
  std::vector<std::uint8_t> buf(kBssListHeader + entries.size() * kBssEntrySize);
  writeU32(buf.data(), static_cast<std::uint32_t>(buf.size()));
  writeU32(buf.data() + 4, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i)
    encodeBssEntry(entries[i], buf.data() + kBssListHeader + i * kBssEntrySize);
  return buf;
}

}  // namespace pelloran::wifi
