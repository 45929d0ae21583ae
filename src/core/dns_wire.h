// DNS messages as they travel over UDP: the query we send, the checks a reply must pass before it
// counts, the names in its answer section; and the servers the system sends its questions to.
// Pure functions of bytes and text; every byte of a reply is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace pelloran::core {

inline constexpr std::uint16_t kDNSTypeA = 1;
inline constexpr std::uint16_t kDNSTypeCNAME = 5;
inline constexpr std::uint16_t kDNSTypePTR = 12;
inline constexpr std::uint16_t kDNSClassIN = 1;
inline constexpr std::size_t kDNSHeaderSize = 12;
// The longest name on the wire, length bytes and the root's zero included.
inline constexpr std::size_t kDNSMaxNameBytes = 255;
// The longest label; longer lengths are the reserved and pointer label types.
inline constexpr std::size_t kDNSMaxLabelBytes = 63;
// Aliases followed from the question's name to its records, at most.
inline constexpr int kDNSMaxAliasSteps = 8;

// One question with recursion desired; empty pieces between dots add no label. Empty when the
// name cannot be asked: a label over kDNSMaxLabelBytes, or over kDNSMaxNameBytes on the wire.
std::string buildDNSQuery(std::uint16_t id, std::string_view name, std::uint16_t type = kDNSTypeA);
std::vector<std::string_view> splitLabels(std::string_view name);

// Whether a datagram is a response to `query` (a message from buildDNSQuery): a whole header with
// the query's ID, QR set and the opcode of a standard query, and the same question (the name
// compared without regard to case, the type and the class exactly). Anything else is stray and does
// not end the wait.
bool isDNSResponseTo(std::string_view query, std::string_view reply);
// A response to our query counts as an answer only with NOERROR or NXDOMAIN; any other response
// code fails the query.
Failure checkDNSRcode(std::string_view reply);
// The response code (0 NOERROR, 3 NXDOMAIN, ...); -1 without a whole header.
int dnsRcode(std::string_view reply);
// Whether the server cut the reply short (TC): what it holds may be incomplete.
bool dnsTruncated(std::string_view reply);
// Whether the server offered recursion (RA) or answered for its own zone (AA). Without either,
// an empty answer says only that the server did not look.
bool dnsRecursedOrAuthoritative(std::string_view reply);

// The name at `pos` of a message as dotted text with a trailing dot ("nas.lan."; "." for the
// root), following compression pointers. A pointer must lead backwards and a name longer than
// kDNSMaxNameBytes is refused, so a pointer loop ends; nothing is read past the message, and a
// label holding a dot (it would read as two) is refused. `next` is set to the byte after the name
// where it starts. Empty on any fault.
std::string readDNSName(std::string_view msg, std::size_t pos, std::size_t& next);

// The names that the answer section of `reply` (a response to our question of `type`, which
// isDNSResponseTo has accepted) gives for the question's name: the records of `type` and class IN
// owned by that name, or by the name its aliases (CNAME records in the same answer, at most
// kDNSMaxAliasSteps of them) lead to. `type` must be one whose data is a single name (PTR).
// Reading stops at the first record that is cut short or malformed; the records before it count.
// Each record is read once, so the cost grows with the reply's length, whatever its aliases.
std::vector<std::string> dnsAnswerNames(std::string_view reply, std::uint16_t type);

// ---- the system's servers ----
// The `nameserver` lines of resolv.conf that glibc's resolver keeps, in order, three at most, read
// as it reads them: the keyword at the start of the line and followed by a blank or tab, the
// address ending at the next blank, tab or line end (a carriage return stays part of it, so
// "nameserver 1.2.3.4\r" names no server). An IPv4 address in any form inet_aton reads comes out
// in dotted decimal; an IPv6 one that inet_pton reads, with a "%zone" after it or not, as written.
// Anything else takes no place.
std::vector<std::string> resolvConfServers(std::string_view text);
// The IPv4 ones among them: an IPv6 server still takes its place.
std::vector<std::string> parseResolvConf(std::string_view text);

}  // namespace pelloran::core
