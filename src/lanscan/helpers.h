// Address and MAC helpers of the scan: pure functions of text, apart from localInterfaceIPs.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace pelloran::lanscan {

using core::dottedDecimal;
using core::IPv4Octets;

// A device's address: dotted decimal as core::parseIPv4 reads it (no leading zeros), or an
// IPv4-mapped IPv6 address ("::ffff:192.168.1.1"), reduced to four octets. Anything else gives
// nullopt.
std::optional<IPv4Octets> parseIPv4(std::string_view text);

// True for an address that stands for an ordinary device: IPv4, not loopback, not link-local,
// below the multicast range, and not ending in .255.
bool isUserVisibleIP(std::string_view ip);

// Lower case; with six colon-separated pieces, one-digit octets get a leading zero.
std::string normaliseMAC(std::string_view mac);

// True for six two-digit hexadecimal octets joined by colons.
bool isColonMAC(std::string_view mac);

// A host name comes from the network. This is the text of one as it may be shown: invalid UTF-8,
// control characters (C0, DEL, C1), line and paragraph separators, and the characters that draw
// nothing or change how others draw (format characters, bidirectional controls among them, and
// the default-ignorable ones: zero-width spaces and joiners, soft hyphen, BOM, variation
// selectors, tags, fillers) are dropped; blanks at either end are trimmed.
std::string cleanHostText(std::string_view name);
// A name that would read as an IPv4 address, and so could pass one device off as another: what
// is left once the dropped characters, every blank and combining marks (a dot below a digit)
// are taken out, lookalike digits and dots
// (fullwidth, ideographic, mathematical ...) read as ASCII ones and dots at either end ignored,
// is an address, leading zeros allowed ("192.168.001.001"). An address inside a longer name
// ("192.168.1.1-nas") is not one.
bool looksLikeIPv4(std::string_view name);

// This machine's IPv4 addresses (loopback excluded) in dotted decimal; empty when the
// interface list cannot be read.
std::set<std::string> localInterfaceIPs();

// One address of an interface as the platform reports it: 4 bytes (IPv4) or 16 (IPv6).
using RawAddress = std::vector<std::uint8_t>;
// The own-address set from the platform's addresses: IPv4 and IPv4-mapped, not 127.x.
std::set<std::string> ownAddresses(const std::vector<RawAddress>& addresses);

// ---- the platform's half: scan_windows.cpp / scan_linux.cpp ----
// Every address of every interface, whatever its state; empty when the list cannot be read.
std::vector<RawAddress> interfaceAddresses();

}  // namespace pelloran::lanscan
