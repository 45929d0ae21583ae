// /etc/resolv.conf: three servers at most, each an address glibc's resolver reads (IPv4 in
// dotted decimal, IPv6 with or without a zone); the IPv4 list is those of them without a colon.
#include <arpa/inet.h>

#include <string>

#include "core/dns_wire.h"
#include "core/text.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const std::string_view text = fuzz::asText(data, size);
  const auto servers = core::resolvConfServers(text);
  fuzz::require(servers.size() <= 3);
  size_t ipv4 = 0;
  for (const auto& s : servers) {
    if (core::parseIPv4(s)) {
      ++ipv4;
      continue;
    }
    const std::string address = s.substr(0, s.find('%'));
    fuzz::require(core::parseIPv6(address).has_value());
    in6_addr a6;
    fuzz::require(inet_pton(AF_INET6, address.c_str(), &a6) == 1);
  }
  const auto v4 = core::parseResolvConf(text);
  fuzz::require(v4.size() == ipv4);
  for (const auto& s : v4) fuzz::require(core::parseIPv4(s).has_value());
  return 0;
}
