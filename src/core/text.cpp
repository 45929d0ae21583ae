/*
 * Reads and writes the text forms the program handles: fields, UTF-8 sequences, signed decimals,
 * and IPv4, IPv6 and MAC addresses. trim, fields and split return views into their input, valid
 * only while that text lives. The parsers give nullopt rather than a partial result.
 */
#include "core/text.h"

#include <algorithm>
#include <charconv>

namespace pelloran::core {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSpace(s[i])) ++i;
    const size_t start = i;
    while (i < s.size() && !isSpace(s[i])) ++i;
    // Trailing blanks leave an empty run, which is not kept.
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  // Splitting "a,,b" at ',' gives "a", "", "b", and empty text gives one empty part.
  for (;;) {
    const size_t p = s.find(sep);
    out.push_back(s.substr(0, p));
    if (p == std::string_view::npos) return out;
    s.remove_prefix(p + 1);
  }
}

size_t utf8Sequence(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // C0 and C1 could only start overlong forms, so they fall to the last branch along with F5 and
  // up.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // overlong
    if (b0 == 0xED) hi = 0x9F;  // surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // overlong
    if (b0 == 0xF4) hi = 0x8F;  // above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const unsigned char b = byte(i);
    // Only the second byte has the narrowed range. E0 A0 80 gives U+0800, while E0 9F BF, an
    // overlong U+07FF, is refused.
    if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

std::string toLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first because substr throws when its start lies past the end.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

std::optional<std::int64_t> parseInt(std::string_view s) {
  bool negative = false;
  // The sign is taken off by hand because from_chars takes no '+', and into an unsigned value no
  // '-'.
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  for (char c : s)
    if (!isDigit(c)) return std::nullopt;
  // Parse as unsigned so the most negative value still fits.
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  if (negative) {
    // A magnitude of 2^63 is allowed. For "-9223372036854775808", 0 - v wraps to the bit pattern
    // that the cast reads as INT64_MIN.
    if (v > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    return static_cast<std::int64_t>(0 - v);
  }
  if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

std::optional<IPv4Octets> parseIPv4(std::string_view s, LeadingZeros zeros) {
  IPv4Octets out{};
  for (size_t i = 0; i < out.size(); ++i) {
    // The last part runs to the end: a dot left in it makes it no number.
    const size_t end = i + 1 < out.size() ? s.find('.') : s.size();
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view part = s.substr(0, end);
    s.remove_prefix(std::min(end + 1, s.size()));
    if (part.size() > 1 && part[0] == '0') {
      if (zeros == LeadingZeros::Refused) return std::nullopt;
      // Zeros are dropped down to the last digit, so "010" reads as decimal 10 and "000" as 0.
      part.remove_prefix(std::min(part.find_first_not_of('0'), part.size() - 1));
    }
    // The three-digit limit applies after stripping. With zeros allowed, "0001" gives 1, while
    // "1000" fails here and "256" fails just below.
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit))
      return std::nullopt;
    int v = 0;
    for (char c : part) v = v * 10 + (c - '0');
    if (v > 255) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(v);
  }
  return out;
}

std::string dottedDecimal(const IPv4Octets& ip) {
  return std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) + "." +
         std::to_string(ip[3]);
}

std::string macText(const std::uint8_t* mac) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(17);
  // mac must hold at least six bytes.
  for (int i = 0; i < 6; ++i) {
    if (i > 0) out += ':';
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 0x0f];
  }
  return out;
}

std::optional<IPv6Bytes> parseIPv6(std::string_view s) {
  IPv6Bytes out{};
  size_t filled = 0;          // bytes written so far
  std::optional<size_t> gap;  // where "::" stands, in bytes
  if (s.empty()) return std::nullopt;
  if (s[0] == ':') {
    if (s.size() < 2 || s[1] != ':') return std::nullopt;
    // A leading "::" becomes one colon, which the loop takes as a gap at byte 0. A lone leading
    // colon is refused.
    s.remove_prefix(1);
  }
  size_t token = 0;  // where the current group started
  unsigned value = 0;
  size_t digits = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (const int d = hexValue(c); d >= 0) {
      if (digits == 4) return std::nullopt;
      value = value << 4 | static_cast<unsigned>(d);
      ++digits;
      continue;
    }
    if (c == ':') {
      token = i + 1;
      // A colon after no digits is the second of a "::". A second "::", or a ":::", is refused.
      if (digits == 0) {
        if (gap) return std::nullopt;
        gap = filled;
        continue;
      }
      if (i + 1 == s.size() || filled + 2 > out.size()) return std::nullopt;
      out[filled++] = static_cast<std::uint8_t>(value >> 8);
      out[filled++] = static_cast<std::uint8_t>(value);
      value = 0;
      digits = 0;
      continue;
    }
    // The last 32 bits in dotted decimal, to the end of the text.
    if (c == '.' && filled + 4 <= out.size()) {
      // The dotted tail is re-read from the start of its group, dropping the hex digits already
      // taken there.
      const auto v4 = parseIPv4(s.substr(token));
      if (!v4) return std::nullopt;
      for (const std::uint8_t b : *v4) out[filled++] = b;
      digits = 0;
      break;
    }
    return std::nullopt;
  }
  if (digits > 0) {
    if (filled + 2 > out.size()) return std::nullopt;
    out[filled++] = static_cast<std::uint8_t>(value >> 8);
    out[filled++] = static_cast<std::uint8_t>(value);
  }
  if (gap) {
    if (filled == out.size()) return std::nullopt;  // "::" standing for no group at all
    // The groups after the gap move to the end and the gap is zeroed. For "1::2": filled is 4, gap
    // is 2 and tail is 2, so bytes 2-3 move to 14-15 and bytes 2-13 become zero.
    const size_t tail = filled - *gap;
    std::copy_backward(out.begin() + static_cast<std::ptrdiff_t>(*gap),
                       out.begin() + static_cast<std::ptrdiff_t>(filled), out.end());
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(*gap),
              out.end() - static_cast<std::ptrdiff_t>(tail), std::uint8_t{0});
    filled = out.size();
  }
  if (filled != out.size()) return std::nullopt;
  return out;
}

std::string ipv6Text(const IPv6Bytes& ip) {
  std::array<unsigned, 8> groups{};
  for (size_t g = 0; g < groups.size(); ++g) groups[g] = ip[2 * g] << 8 | ip[2 * g + 1];
  // bestLen starts at 1 so a lone zero group is kept as is, and the strict > keeps the first of
  // equal runs.
  size_t bestAt = groups.size(), bestLen = 1;
  for (size_t g = 0; g < groups.size();) {
    size_t end = g;
    while (end < groups.size() && groups[end] == 0) ++end;
    if (end - g > bestLen) {
      bestAt = g;
      bestLen = end - g;
    }
    g = end == g ? g + 1 : end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (g == bestAt) {
      out += "::";
      g += bestLen - 1;
      continue;
    }
    // No colon follows "::", so 2001:db8:0:0:0:0:0:1 prints as "2001:db8::1".
    if (!out.empty() && out.back() != ':') out += ':';
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = groups[g] >> shift & 0xf;
      // Leading zero nibbles are skipped but the last never is, so 0 prints as "0" and 0x0db8 as
      // "db8".
      if (d != 0 || started || shift == 0) {
        out += kHex[d];
        started = true;
      }
    }
  }
  return out;
}

bool isLinkLocalIPv6(const IPv6Bytes& ip) {
  // fe80::/10: the first byte is 0xfe and the top two bits of the second are 10.
  return ip[0] == 0xfe && (ip[1] & 0xc0) == 0x80;
}

}  // namespace pelloran::core
