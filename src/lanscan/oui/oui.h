// Manufacturer names for MAC addresses, from the IEEE MA-L table compiled into the program.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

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

// Prefix to name, in one open-addressing array (no allocation per entry, one probe per look-up
// in the common case). Keys and names point into the table text, or into `owned` where reading
// changed the bytes (a quote written twice, an upper-case key). Keys are never empty.
class VendorMap {
 public:
  VendorMap() = default;
  explicit VendorMap(size_t expected);

  // A later name for the same key replaces the earlier one.
  void put(std::string_view key, std::string_view name);
  // The name, or the empty text when the key is absent.
  std::string_view find(std::string_view key) const;
  bool contains(std::string_view key) const;
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  std::deque<std::string> owned;

 private:
  struct Slot {
    std::string_view key, name;
  };
  const Slot* slotFor(std::string_view key) const;

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t count_ = 0;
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
