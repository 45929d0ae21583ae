// Address and MAC helpers: IPv4 (and IPv4-mapped IPv6) parsing, the address filter, MAC
// normalisation, the own-address set, and the checks a host name passes before it is shown.
#include "lanscan/helpers.h"

#include <cstddef>

#include "core/text.h"

namespace pelloran::lanscan {
namespace {

using core::isDigit;

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<IPv4Octets> parseDotted(std::string_view s) {
  const auto parts = core::split(s, '.');
  if (parts.size() != 4) return std::nullopt;
  IPv4Octets out{};
  for (size_t i = 0; i < 4; ++i) {
    const std::string_view p = parts[i];
    if (p.empty() || p.size() > 3 || (p.size() > 1 && p[0] == '0')) return std::nullopt;
    int v = 0;
    for (char c : p) {
      if (!isDigit(c)) return std::nullopt;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return out;
}

// RFC 4291 text: up to eight groups of 1-4 hex digits, one "::" at most, and an optional
// dotted IPv4 tail in the last 32 bits. No zone.
std::optional<std::array<std::uint8_t, 16>> parseIPv6(std::string_view s) {
  std::array<std::uint8_t, 16> out{};
  size_t n = 0;       // bytes filled
  int ellipsis = -1;  // where "::" stands, in bytes
  size_t i = 0;
  if (s.size() >= 2 && s[0] == ':' && s[1] == ':') {
    ellipsis = 0;
    i = 2;
  }
  while (i < s.size()) {
    size_t j = i;
    int v = 0;
    while (j < s.size() && hexValue(s[j]) >= 0 && j - i < 5) v = v * 16 + hexValue(s[j++]);
    if (j == i || j - i > 4) return std::nullopt;
    if (j < s.size() && s[j] == '.') {
      if ((ellipsis < 0 && n != 12) || n + 4 > 16) return std::nullopt;
      const auto v4 = parseDotted(s.substr(i));
      if (!v4) return std::nullopt;
      for (std::uint8_t b : *v4) out[n++] = b;
      i = s.size();
      break;
    }
    if (n + 2 > 16) return std::nullopt;
    out[n++] = static_cast<std::uint8_t>(v >> 8);
    out[n++] = static_cast<std::uint8_t>(v & 0xFF);
    i = j;
    if (i == s.size()) break;
    if (s[i] != ':' || i + 1 == s.size()) return std::nullopt;
    ++i;
    if (s[i] == ':') {
      if (ellipsis >= 0) return std::nullopt;
      ellipsis = static_cast<int>(n);
      if (++i == s.size()) break;
    }
  }
  if (ellipsis >= 0) {
    if (n == 16) return std::nullopt;  // "::" must stand for at least one group
    const size_t e = static_cast<size_t>(ellipsis), gap = 16 - n;
    for (size_t k = n; k-- > e;) out[k + gap] = out[k];
    for (size_t k = e; k < e + gap; ++k) out[k] = 0;
  } else if (n != 16) {
    return std::nullopt;
  }
  return out;
}

std::optional<IPv4Octets> mappedIPv4(const std::array<std::uint8_t, 16>& a) {
  for (size_t i = 0; i < 10; ++i)
    if (a[i] != 0) return std::nullopt;
  if (a[10] != 0xFF || a[11] != 0xFF) return std::nullopt;
  return IPv4Octets{a[12], a[13], a[14], a[15]};
}

bool hiddenFromDisplay(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;  // C0, DEL, C1
  return cp == 0x061C || cp == 0x200E || cp == 0x200F ||     // directional marks
         (cp >= 0x202A && cp <= 0x202E) ||                   // embeddings and overrides
         (cp >= 0x2066 && cp <= 0x2069);                     // isolates
}

}  // namespace

std::string cleanHostText(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    char32_t cp = 0;
    const size_t len = core::utf8Sequence(name, cp);
    if (len == 0) {
      name.remove_prefix(1);  // a stray byte goes alone; what follows is read afresh
      continue;
    }
    if (!hiddenFromDisplay(cp)) out.append(name.substr(0, len));
    name.remove_prefix(len);
  }
  return out;
}

bool looksLikeIPv4(std::string_view name) {
  if (core::endsWith(name, ".")) name.remove_suffix(1);
  const auto parts = core::split(name, '.');
  if (parts.size() != 4) return false;
  for (const std::string_view p : parts) {
    if (p.empty()) return false;
    for (char c : p)
      if (!isDigit(c)) return false;
  }
  return true;
}

std::optional<IPv4Octets> parseIPv4(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return parseDotted(text);
  const auto v6 = parseIPv6(text);
  if (!v6) return std::nullopt;
  return mappedIPv4(*v6);
}

std::string dottedDecimal(const IPv4Octets& ip) {
  return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
}

bool isUserVisibleIP(std::string_view ip) {
  const auto a = parseIPv4(ip);
  if (!a) return false;
  const auto [o1, o2, o3, o4] = *a;
  (void)o3;
  if (o1 == 127) return false;               // loopback
  if (o1 == 169 && o2 == 254) return false;  // link-local
  if (o1 >= 224) return false;               // multicast and above
  return o4 != 255;                          // broadcast, whatever the network's size
}

std::string normaliseMAC(std::string_view mac) {
  const auto pieces = core::split(mac, ':');
  if (pieces.size() != 6) return core::toLower(mac);
  std::string out;
  out.reserve(17);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += ':';
    if (pieces[i].size() == 1) out += '0';
    out += pieces[i];
  }
  return core::toLower(out);
}

bool isColonMAC(std::string_view mac) {
  if (mac.size() != 17) return false;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i % 3 == 2 ? mac[i] != ':' : hexValue(mac[i]) < 0) return false;
  }
  return true;
}

std::set<std::string> ownAddresses(const std::vector<RawAddress>& addresses) {
  std::set<std::string> out;
  for (const RawAddress& a : addresses) {
    std::optional<IPv4Octets> v4;
    if (a.size() == 4) {
      v4 = IPv4Octets{a[0], a[1], a[2], a[3]};
    } else if (a.size() == 16) {
      std::array<std::uint8_t, 16> b{};
      for (size_t i = 0; i < 16; ++i) b[i] = a[i];
      v4 = mappedIPv4(b);
    }
    if (v4 && (*v4)[0] != 127) out.insert(dottedDecimal(*v4));
  }
  return out;
}

std::set<std::string> localInterfaceIPs() {
  return ownAddresses(interfaceAddresses());
}

}  // namespace pelloran::lanscan
