// The scan's platform half on Windows: `arp -a` and GetAdaptersAddresses.
// winsock2.h must come before iphlpapi.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on


#include <cstring>

#include "core/command.h"
#include "core/dll_search.h"
#include "core/dns_wire.h"
#include "core/win_text.h"
#include "lanscan/helpers.h"
#include "lanscan/reverse_dns.h"
#include "lanscan/scan.h"
#include "lanscan/this_machine.h"

namespace pelloran::lanscan {
namespace {

// What an iphlpapi call that fills a caller's buffer gives: it says how much room it needs, and
// the data can grow between two calls, so a few tries settle it. Empty when the call fails.
template <class Call>
std::vector<unsigned char> fillGrowing(ULONG size, Call call) {
  std::vector<unsigned char> buf;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int tries = 0; tries < 3 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
    buf.assign(size, 0);
    rc = call(buf.data(), &size);
  }
  if (rc != NO_ERROR) buf.clear();
  return buf;
}

}  // namespace

std::vector<Device> readARPTableWindows(const core::Context& ctx) {
  // By its full path, so an arp.exe in the working directory cannot run instead. Hidden like
  // every command: a console window on each scan would flash over ours.
  const std::string arp = core::narrow(core::commandDirectory()) + "arp.exe";
  const core::CommandResult r = core::runCommand(ctx, arp, {"-a"});
  if (r.err) return {};
  // Decoded from the console code page; everything the entry pattern needs is ASCII.
  return parseARPOutputWindows(r.output);
}

std::vector<RawAddress> interfaceAddresses() {
  // Without iphlpapi.dll the scan goes on as when the call fails: no device is marked as this
  // machine. Calling into it anyway would end the program.
  if (core::loadSystemLibrary("iphlpapi.dll")) return {};
  constexpr ULONG kFlags =
      GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  std::vector<unsigned char> buf = fillGrowing(16 * 1024, [](unsigned char* data, ULONG* size) {
    return GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr,
                                reinterpret_cast<IP_ADAPTER_ADDRESSES*>(data), size);
  });
  if (buf.empty()) return {};
  std::vector<RawAddress> out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (sa == nullptr) continue;
      if (sa->sa_family == AF_INET) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(
            &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr);
        out.emplace_back(b, b + 4);
      } else if (sa->sa_family == AF_INET6) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(
            &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr);
        out.emplace_back(b, b + 16);
      }
    }
  }
  return out;
}

namespace {

// The IPv6 DNS servers of the adapters that are up, in the system's adapter order. The IPv4
// ones come from GetNetworkParams, which lists no IPv6 server.
std::vector<core::Peer> ipv6DNSServers() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_UNICAST |
                           GAA_FLAG_SKIP_FRIENDLY_NAME;
  std::vector<unsigned char> buf = fillGrowing(16 * 1024, [](unsigned char* data, ULONG* size) {
    return GetAdaptersAddresses(AF_INET6, kFlags, nullptr,
                                reinterpret_cast<IP_ADAPTER_ADDRESSES*>(data), size);
  });
  std::vector<core::Peer> out;
  if (buf.empty()) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp) continue;
    for (auto* d = a->FirstDnsServerAddress; d; d = d->Next) {
      const sockaddr* sa = d->Address.lpSockaddr;
      if (sa == nullptr || sa->sa_family != AF_INET6 ||
          d->Address.iSockaddrLength < static_cast<INT>(sizeof(sockaddr_in6)))
        continue;
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
      core::IPv6Bytes bytes{};
      std::memcpy(bytes.data(), &in6->sin6_addr, bytes.size());
      // The zone of a link-local server is the adapter it is reached on.
      const ULONG zone = in6->sin6_scope_id != 0 ? in6->sin6_scope_id : a->Ipv6IfIndex;
      if (std::string ip = ipv6ServerAddress(bytes, zone); !ip.empty())
        out.push_back({std::move(ip), kDNSPort});
    }
  }
  return out;
}

}  // namespace


std::vector<core::Peer> systemDNSServers() {
  // Without iphlpapi.dll the names come from the system's look-up alone.
  if (core::loadSystemLibrary("iphlpapi.dll")) return {};
  const std::vector<unsigned char> buf =
      fillGrowing(sizeof(FIXED_INFO), [](unsigned char* data, ULONG* size) {
        return GetNetworkParams(reinterpret_cast<FIXED_INFO*>(data), size);
      });
  std::vector<core::Peer> out;
  const auto* info = buf.empty() ? nullptr : reinterpret_cast<const FIXED_INFO*>(buf.data());
  for (const IP_ADDR_STRING* a = info ? &info->DnsServerList : nullptr; a; a = a->Next) {
    const char* text = a->IpAddress.String;
    const std::string ip(text, strnlen(text, sizeof a->IpAddress.String));
    if (core::parseIPv4(ip)) out.push_back({ip, kDNSPort});
  }
  for (core::Peer& p : ipv6DNSServers()) out.push_back(std::move(p));
  return out;
}

void annotateHostnamesWindows(const core::Context& ctx, std::vector<Device>& list) {
  annotateHostnames(ctx, list, reverseLookup, systemDNSServers());
}

std::vector<Device> platformScan(const core::Context& ctx) {
  return scanWith(ctx,
                  {readARPTableWindows, localInterfaceIPs, annotateHostnamesWindows, thisMachine});
}

}  // namespace pelloran::lanscan
