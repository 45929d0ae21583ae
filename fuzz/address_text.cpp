// Address and host-name texts from commands and reverse look-ups: the one IPv4 reader and those
// built on it, the device ordering, and the cleaning and shortening of host names. Two texts,
// split at the first line feed.
#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "core/net.h"
#include "core/text.h"
#include "harness.h"
#include "lanscan/helpers.h"
#include "lanscan/lanscan.h"
#include "lanscan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const auto [a, b] = fuzz::firstLine(fuzz::asText(data, size));
  for (const std::string_view s : {a, b}) {
    lanscan::isUserVisibleIP(s);
    // The plain form is one text per address, and leading zeros only widen what is read.
    const auto octets = core::parseIPv4(s);
    const auto lenient = core::parseIPv4(s, core::LeadingZeros::Allowed);
    if (octets) fuzz::require(lanscan::dottedDecimal(*octets) == s && lenient == octets);
    // The scan's reader and the socket layer agree on what dotted decimal is.
    const bool mapped = s.find(':') != std::string_view::npos;
    if (!mapped) fuzz::require(lanscan::parseIPv4(s) == octets);
    if (!mapped) fuzz::require(core::isNumericIP(std::string(s)) == octets.has_value());
    // A resolver address is dialled only in the form the program reads it (a UDP "connect"
    // sends nothing; the run is sealed anyway).
    if (!mapped && !octets) fuzz::require(core::udpConnect(std::string(s), 53).err.has_value());
    // The IPv6 reader agrees with the C library's, and writes back what it reads.
    const std::string text(s);
    in6_addr a6;
    const auto v6 = core::parseIPv6(s);
    const bool libc =
        text.find('\0') == std::string::npos && inet_pton(AF_INET6, text.c_str(), &a6) == 1;
    fuzz::require(v6.has_value() == libc);
    if (v6)
      fuzz::require(std::memcmp(v6->data(), &a6, 16) == 0 &&
                    core::parseIPv6(core::ipv6Text(*v6)) == v6);
    const std::string shortened = lanscan::shortenHostname(s);
    fuzz::require(shortened.size() <= s.size());
    // A name is shown cleaned, and never when it reads as an address.
    if (lenient) fuzz::require(lanscan::looksLikeIPv4(s));
    const std::string cleaned = lanscan::cleanHostText(s);
    fuzz::require(cleaned.size() <= s.size() && lanscan::cleanHostText(cleaned) == cleaned);
    fuzz::require(!lanscan::looksLikeIPv4(lanscan::hostnameFromAnswer({std::string(s)})));
    lanscan::Device d;
    d.Hostname = std::string(s);
    fuzz::require(!lanscan::looksLikeIPv4(d.DisplayName()));
  }
  // A strict weak order: never both ways, and irreflexive.
  fuzz::require(!(lanscan::ipLess(a, b) && lanscan::ipLess(b, a)));
  fuzz::require(!lanscan::ipLess(a, a));
  return 0;
}
