/*
 * Builds this machine's own device records, which the ARP table never holds. thisMachine passes
 * the scan's ARP entries, together with the platform's interface list and host name, to
 * thisMachineRecords. That function keeps each own IPv4 address whose network, by its prefix
 * length, also holds at least one ARP entry. onNetwork decides that by comparing both addresses as
 * 32-bit numbers under the prefix mask.
 */
#include "lanscan/this_machine.h"

#include <cstdint>

#include "lanscan/helpers.h"
#include "lanscan/scan.h"

namespace pelloran::lanscan {
namespace {

std::uint32_t asNumber(const IPv4Octets& o) {
  return (std::uint32_t{o[0]} << 24) | (std::uint32_t{o[1]} << 16) | (std::uint32_t{o[2]} << 8) |
         std::uint32_t{o[3]};
}

}  // namespace

bool onNetwork(std::string_view ip, std::string_view network, int prefixLength) {
  const auto a = parseIPv4(ip), n = parseIPv4(network);
  if (!a || !n || prefixLength < 0 || prefixLength > 32) return false;
  // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined. For /24, ~0 << 8
  // gives 0xFFFFFF00.
  const std::uint32_t mask = prefixLength == 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
  return (asNumber(*a) & mask) == (asNumber(*n) & mask);
}

std::vector<Device> thisMachineRecords(const std::vector<Device>& arp,
                                       const std::vector<OwnInterface>& own,
                                       std::string_view hostName) {
  std::vector<Device> out;
  // The name is cleaned once, the same way as a looked-up answer, and shared by every record.
  const std::string name = hostnameFromAnswer({std::string(hostName)});
  for (const OwnInterface& i : own) {
    if (!isUserVisibleIP(i.ip)) continue;
    bool inUse = false;
    // The interface's own address stands in for the network, so one ARP entry on the same subnet
    // is enough to mark it in use.
    for (const Device& d : arp) inUse = inUse || onNetwork(d.IP, i.ip, i.prefixLength);
    if (!inUse) continue;
    Device d;
    d.IP = i.ip;
    d.MAC = isColonMAC(i.mac) ? normaliseMAC(i.mac) : std::string();
    if (d.MAC == "00:00:00:00:00:00" || d.MAC == "ff:ff:ff:ff:ff:ff") d.MAC.clear();
    d.Hostname = name;
    d.IsSelf = true;
    out.push_back(std::move(d));
  }
  return out;
}

std::vector<Device> thisMachine(const std::vector<Device>& arp) {
  // With no ARP entries no record can qualify, so the interfaces are never queried.
  if (arp.empty()) return {};
  return thisMachineRecords(arp, ownInterfaces(), machineHostName());
}

}  // namespace pelloran::lanscan
