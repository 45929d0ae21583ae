// Devices on the local network, as far as the machine's ARP table knows them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"

namespace pelloran::lanscan {

// One device. An empty text means "no value"; the scan fills IP, MAC, Vendor, IsSelf and
// (when the reverse look-up answers in time) Hostname, never Services, Interface or LastSeen.
struct Device {
  std::string IP;        // IPv4, dotted decimal as the ARP table lists it
  std::string MAC;       // "aa:bb:cc:dd:ee:ff", lower case; the merge key
  std::string Vendor;    // from the built-in vendor table
  std::string Hostname;  // reverse DNS, shortened ("nas.local." gives "nas")
  std::string Services;  // advertised service types, e.g. "_printer._tcp."
  std::string Interface;
  bool IsSelf = false;                               // IP is one of this machine's own addresses
  std::chrono::system_clock::time_point LastSeen{};  // the epoch means "never"

  // The name to show: the host name, else the vendor with the MAC's last two octets, else
  // the address.
  std::string DisplayName() const;
};

// Reads the ARP table, names and merges its entries, and returns them sorted by address.
// Blocks; reports nothing: a failed step only leaves the list shorter or a field empty.
std::vector<Device> Scan(const core::Context& ctx);

// The vendor table's name for a MAC address, or empty.
std::string VendorForMAC(std::string_view mac);

// One record per MAC (earlier records' values win, later ones fill gaps; records without a MAC
// are kept apart and never merged), sorted by ipLess. Records with equal addresses come out in
// no fixed order.
std::vector<Device> dedupeAndSort(const std::vector<Device>& list);
Device mergeDevice(Device first, const Device& later);
// Numeric order for IPv4 (and IPv4-mapped) addresses, byte order of the texts otherwise.
bool ipLess(std::string_view a, std::string_view b);

}  // namespace pelloran::lanscan
