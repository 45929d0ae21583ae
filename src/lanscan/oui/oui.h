// Manufacturer names for MAC addresses, from the IEEE MA-L table compiled into the program.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pelloran::lanscan::oui {

// The embedded table: nine '#' lines, then "aa:bb:cc,Name" rows ending in CR LF.
std::string_view vendorPrefixTable();

// The manufacturer for a MAC address in any notation extractOUI accepts; empty when unknown,
// malformed or locally administered. Thread-safe; the first call loads the table. The loaded
// table is kept for the life of the process, so the text stays valid.
std::string_view Vendor(std::string_view mac);

// True when the first octet has the locally-administered bit (0x02) set.
bool IsLocallyAdministered(std::string_view mac);

// "aa:bb:cc" from aa:bb:cc:dd:ee:ff, AA-BB-CC-..., aabbccddeeff or aa:bb:cc; empty otherwise.
std::string extractOUI(std::string_view mac);

struct Octet {
  std::uint8_t value = 0;
  bool valid = false;
};
Octet hexNibble(char c);
Octet hexByte(char hi, char lo);

// Builds the vendor map from vendorPrefixTable(). Runs once, from Vendor.
void loadTable();

namespace detail {

// Prefix to name. Keys and names point into the table text, or into `owned` where reading
// changed the bytes (a quote written twice, an upper-case key).
struct VendorMap {
  std::unordered_map<std::string_view, std::string_view> names;
  std::deque<std::string> owned;

  size_t size() const { return names.size(); }
  bool empty() const { return names.empty(); }
  std::string_view at(std::string_view key) const { return names.at(key); }
  size_t count(std::string_view key) const { return names.count(key); }
};

// The whole table read strictly (see oui.cpp); any error gives an empty map. The map points
// into `table`, which must outlive it.
VendorMap parseVendorTable(std::string_view table);
// Vendor's answer from a given map.
std::string_view lookup(const VendorMap& map, std::string_view mac);
// Leading and trailing white space as Unicode defines it, in UTF-8 text.
std::string_view trimUnicodeSpace(std::string_view s);

}  // namespace detail
}  // namespace pelloran::lanscan::oui
