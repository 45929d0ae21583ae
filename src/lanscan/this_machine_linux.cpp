// This machine's interfaces on Linux: getifaddrs gives each interface's IPv4 addresses with their
// netmasks, and its hardware address in a packet-family entry of the same name.
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>

#include "core/text.h"
#include "lanscan/this_machine.h"

namespace pelloran::lanscan {
namespace {

std::array<std::uint8_t, 4> bytesOf(const sockaddr* sa) {
  std::array<std::uint8_t, 4> b{};
  std::memcpy(b.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
  return b;
}

}  // namespace

std::vector<OwnInterface> ownInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  std::map<std::string, std::string> macs;  // interface name -> MAC
  std::vector<std::pair<std::string, OwnInterface>> addresses;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_name == nullptr) continue;
    if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    if (a->ifa_addr->sa_family == AF_PACKET) {
      const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
      if (ll->sll_halen == 6) macs[a->ifa_name] = core::macText(ll->sll_addr);
    } else if (a->ifa_addr->sa_family == AF_INET) {
      OwnInterface i;
      i.ip = core::dottedDecimal(bytesOf(a->ifa_addr));
      if (a->ifa_netmask != nullptr) {
        const auto m = bytesOf(a->ifa_netmask);
        std::uint32_t mask = 0;
        for (const std::uint8_t b : m) mask = (mask << 8) | b;
        i.prefixLength = std::popcount(mask);
      } else {
        i.prefixLength = 32;
      }
      addresses.emplace_back(a->ifa_name, std::move(i));
    }
  }
  freeifaddrs(list);
  std::vector<OwnInterface> out;
  for (auto& [name, i] : addresses) {
    // An address with a label ("eth0:1") belongs to the interface before the colon.
    auto mac = macs.find(name);
    if (mac == macs.end()) mac = macs.find(name.substr(0, name.find(':')));
    if (mac != macs.end()) i.mac = mac->second;
    out.push_back(std::move(i));
  }
  return out;
}

std::string machineHostName() {
  std::array<char, 256> buf{};
  if (gethostname(buf.data(), buf.size() - 1) != 0) return {};
  return std::string(buf.data(), strnlen(buf.data(), buf.size()));
}

}  // namespace pelloran::lanscan
