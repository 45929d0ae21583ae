// Small text helpers shared by the parsers.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelloran::core {

// Blanks as the parsers see them: space, tab, CR, LF, VT, FF.
bool isSpace(char c);
// An ASCII digit, whatever the locale.
inline bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
// The value of an ASCII hexadecimal digit; -1 for anything else.
inline int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
std::string_view trim(std::string_view s);
// Splits at runs of blanks, dropping empty fields (like Go's strings.Fields).
std::vector<std::string_view> fields(std::string_view s);
// Splits at every occurrence of sep, keeping empty parts (like Go's strings.Split).
std::vector<std::string_view> split(std::string_view s, char sep);
std::string toLower(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool contains(std::string_view s, std::string_view part);
// The length of the well-formed UTF-8 sequence at the start of s (shortest form, no surrogates,
// at most U+10FFFF), with its code point in cp; 0 when s starts with none.
size_t utf8Sequence(std::string_view s, char32_t& cp);
// A decimal integer: an optional sign, then one or more ASCII digits, nothing else.
// Empty when malformed or out of range.
std::optional<std::int64_t> parseInt(std::string_view s);

// An IPv4 address in dotted decimal: four parts of ASCII digits joined by dots, each 0..255; no
// sign, blank or empty part. Leading zeros are refused unless allowed: the program writes and
// reads addresses without them, the one form every C library reads alike (inet_aton takes "010"
// for 8), while people read "192.168.001.001" as an address all the same.
using IPv4Octets = std::array<std::uint8_t, 4>;
enum class LeadingZeros { Refused, Allowed };
std::optional<IPv4Octets> parseIPv4(std::string_view s, LeadingZeros zeros = LeadingZeros::Refused);
// The form parseIPv4 reads by default: "10.0.255.1".
std::string dottedDecimal(const IPv4Octets& ip);
// The six bytes at `mac` as a hardware address is shown: "aa:bb:cc:dd:ee:ff".
std::string macText(const std::uint8_t* mac);

// An IPv6 address in the text form the C library's inet_pton reads: up to eight groups of one to
// four hexadecimal digits joined by colons, one "::" for a run of zero groups, and the last 32
// bits optionally in dotted decimal (no leading zeros). No zone: a "%eth0" is the caller's.
using IPv6Bytes = std::array<std::uint8_t, 16>;
std::optional<IPv6Bytes> parseIPv6(std::string_view s);
// The address as written for people: lower case, leading zeros dropped, the longest run of two
// or more zero groups (the first of equal ones) shortened to "::".
std::string ipv6Text(const IPv6Bytes& ip);
// fe80::/10: an address that means something only together with the interface it is reached on.
bool isLinkLocalIPv6(const IPv6Bytes& ip);

// printf-style formatting into a string: the C library's own rounding for %.0f and %.1f.
template <class... Args>
std::string format(const char* fmt, Args... args) {
  const int n = std::snprintf(nullptr, 0, fmt, args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

}  // namespace pelloran::core
