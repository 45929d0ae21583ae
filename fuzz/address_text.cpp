// Address and host-name texts from commands and reverse look-ups: every IPv4 reader, the
// device ordering and the host-name shortening. Two texts, split at the first line feed.
#include "core/dns_wire.h"
#include "core/net.h"
#include "harness.h"
#include "lanscan/helpers.h"
#include "lanscan/lanscan.h"
#include "lanscan/scan.h"
#include "network/dns_servers.h"
#include "wifi/gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const auto [a, b] = fuzz::firstLine(fuzz::asText(data, size));
  for (const std::string_view s : {a, b}) {
    wifi::isIPv4(s);
    network::isIPv4Octets(s);
    core::isStrictIPv4(s);
    lanscan::isUserVisibleIP(s);
    // The scan's reader and the socket layer agree on what dotted decimal is.
    const bool mapped = s.find(':') != std::string_view::npos;
    const auto octets = lanscan::parseIPv4(s);
    if (octets && !mapped) fuzz::require(lanscan::dottedDecimal(*octets) == s);
    if (!mapped) fuzz::require(core::isNumericIP(std::string(s)) == octets.has_value());
    // A resolver address is dialled only in the form the program reads it (a UDP "connect"
    // sends nothing; the run is sealed anyway).
    if (!mapped && !octets) fuzz::require(core::udpConnect(std::string(s), 53).err.has_value());
    const std::string shortened = lanscan::shortenHostname(s);
    fuzz::require(shortened.size() <= s.size());
  }
  // A strict weak order: never both ways, and irreflexive.
  fuzz::require(!(lanscan::ipLess(a, b) && lanscan::ipLess(b, a)));
  fuzz::require(!lanscan::ipLess(a, a));
  return 0;
}
