// The scan's platform half on Linux: the kernel's ARP table and getifaddrs.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "core/dns_wire.h"
#include "core/files.h"
#include "lanscan/helpers.h"
#include "lanscan/reverse_dns.h"
#include "lanscan/scan.h"
#include "lanscan/this_machine.h"

namespace pelloran::lanscan {

// Returns nothing once the context is done, and nothing when /proc/net/arp cannot be read.
// Otherwise it returns whatever parseProcNetARP makes of the file's text.
std::vector<Device> readARPTableLinux(const core::Context& ctx) {
  if (ctx.done()) return {};
  const auto text = core::readWholeFile("/proc/net/arp");
  return text ? parseProcNetARP(*text) : std::vector<Device>{};
}

std::vector<RawAddress> interfaceAddresses() {
  ifaddrs* list = nullptr;
  // A failing getifaddrs leaves no list to free, so it returns at once with no addresses.
  if (getifaddrs(&list) != 0) return {};
  std::vector<RawAddress> out;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    // Entries can have no address at all, so they are skipped before sa_family is read.
    if (a->ifa_addr == nullptr) continue;
    // The bytes are copied as stored, in network order: 4 for IPv4 and 16 for IPv6. Any other
    // family, such as packet entries, adds nothing.
    if (a->ifa_addr->sa_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
      const auto* b = reinterpret_cast<const std::uint8_t*>(&in->sin_addr);
      out.emplace_back(b, b + 4);
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      const auto* b = reinterpret_cast<const std::uint8_t*>(&in6->sin6_addr);
      out.emplace_back(b, b + 16);
    }
  }
  // The list is freed only after every address has been copied into out, since the pointers above
  // read from it.
  freeifaddrs(list);
  return out;
}

// The servers glibc's resolver asks.
std::vector<core::Peer> systemDNSServers() {
  // Without a readable resolv.conf there are no servers and the list is empty.
  const auto text = core::readWholeFile("/etc/resolv.conf");
  if (!text) return {};
  std::vector<core::Peer> out;
  for (std::string& ip : core::resolvConfServers(*text)) out.push_back({std::move(ip), kDNSPort});
  return out;
}

std::vector<Device> platformScan(const core::Context& ctx) {
  // The hostname step reads resolv.conf each time it runs, so it uses the servers in force at that
  // moment.
  return scanWith(ctx, {readARPTableLinux, localInterfaceIPs,
                        [](const core::Context& c, std::vector<Device>& list) {
                          annotateHostnames(c, list, reverseLookup, systemDNSServers());
                        },
                        thisMachine});
}

}  // namespace pelloran::lanscan
