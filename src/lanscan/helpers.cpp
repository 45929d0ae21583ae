// Address and MAC helpers: IPv4 (and IPv4-mapped IPv6) parsing, the address filter, MAC
// normalisation, the own-address set, and the checks a host name passes before it is shown.
#include "lanscan/helpers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "core/text.h"

namespace pelloran::lanscan {
namespace {

using core::hexValue;
using core::isDigit;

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
      const auto v4 = core::parseIPv4(s.substr(i));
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

struct Range {
  char32_t first, last;
};

template <size_t N>
bool inRanges(char32_t cp, const Range (&ranges)[N]) {
  return std::any_of(std::begin(ranges), std::end(ranges),
                     [cp](const Range& r) { return cp >= r.first && cp <= r.last; });
}

// Characters a host name is shown without: they draw nothing, or move, join or break what is
// around them (control and format characters, the default-ignorable ones, line ends).
constexpr Range kHidden[] = {
    {0x00, 0x1F},        // C0
    {0x7F, 0x9F},        // DEL, C1
    {0xAD, 0xAD},        // soft hyphen
    {0x034F, 0x034F},    // combining grapheme joiner
    {0x0600, 0x0605},    // Arabic number marks
    {0x061C, 0x061C},    // Arabic letter mark
    {0x06DD, 0x06DD},    // Arabic end of ayah
    {0x070F, 0x070F},    // Syriac abbreviation mark
    {0x0890, 0x0891},    // Arabic pound and piastre marks
    {0x08E2, 0x08E2},    // Arabic disputed end of ayah
    {0x115F, 0x1160},    // Hangul fillers
    {0x17B4, 0x17B5},    // Khmer inherent vowels
    {0x180B, 0x180F},    // Mongolian variation selectors and vowel separator
    {0x200B, 0x200F},    // zero-width space, non-joiner and joiner; directional marks
    {0x2028, 0x202E},    // line and paragraph separators; embeddings and overrides
    {0x2060, 0x206F},    // word joiner, invisible operators, isolates, deprecated controls
    {0x3164, 0x3164},    // Hangul filler
    {0xFE00, 0xFE0F},    // variation selectors
    {0xFEFF, 0xFEFF},    // BOM (zero-width no-break space)
    {0xFFA0, 0xFFA0},    // halfwidth Hangul filler
    {0xFFF0, 0xFFFB},    // reserved specials, interlinear annotation
    {0x110BD, 0x110BD},  // Kaithi number sign
    {0x110CD, 0x110CD},  // Kaithi number sign above
    {0x13430, 0x1343F},  // Egyptian hieroglyph format controls
    {0x1BCA0, 0x1BCA3},  // shorthand format controls
    {0x1D173, 0x1D17A},  // musical symbol format controls
    {0xE0000, 0xE0FFF},  // tags, variation selectors supplement
};

// Characters shown as blank space.
constexpr Range kBlank[] = {
    {0x20, 0x20},      // space
    {0xA0, 0xA0},      // no-break space
    {0x1680, 0x1680},  // Ogham space mark
    {0x2000, 0x200A},  // en quad to hair space
    {0x202F, 0x202F},  // narrow no-break space
    {0x205F, 0x205F},  // medium mathematical space
    {0x2800, 0x2800},  // braille pattern blank
    {0x3000, 0x3000},  // ideographic space
};

// Combining marks: drawn on the character before them, where a digit still reads as one.
constexpr Range kCombining[] = {
    {0x0300, 0x036F},  // combining diacritical marks
    {0x1AB0, 0x1AFF},  // extended
    {0x1DC0, 0x1DFF},  // supplement
    {0x20D0, 0x20FF},  // for symbols, enclosing circles and keycaps among them
    {0xFE20, 0xFE2F},  // half marks
};

// Characters that read as a full stop beside digits.
constexpr Range kDotLookalikes[] = {
    {'.', '.'},        // full stop
    {0xB7, 0xB7},      // middle dot
    {0x0660, 0x0660},  // Arabic-Indic digit zero
    {0x06F0, 0x06F0},  // extended Arabic-Indic digit zero
    {0x0701, 0x0702},  // Syriac full stops
    {0x2024, 0x2024},  // one dot leader
    {0x2219, 0x2219},  // bullet operator
    {0x22C5, 0x22C5},  // dot operator
    {0x2E31, 0x2E31},  // word separator middle dot
    {0x3002, 0x3002},  // ideographic full stop
    {0x30FB, 0x30FB},  // katakana middle dot
    {0xA4F8, 0xA4F8},  // Lisu letter tone mya ti
    {0xA60E, 0xA60E},  // Vai full stop
    {0xFE52, 0xFE52},  // small full stop
    {0xFF0E, 0xFF0E},  // fullwidth full stop
    {0xFF61, 0xFF61},  // halfwidth ideographic full stop
    {0xFF65, 0xFF65},  // halfwidth katakana middle dot
};

// The ASCII digit that a digit lookalike stands for, or 0.
char digitLookalike(char32_t cp) {
  if (cp >= '0' && cp <= '9') return static_cast<char>(cp);
  for (const char32_t zero : {char32_t{0xFF10}, char32_t{0x1FBF0}})  // fullwidth, segmented
    if (cp >= zero && cp <= zero + 9) return static_cast<char>('0' + (cp - zero));
  // Mathematical bold, double-struck, sans-serif, sans-serif bold and monospace digits.
  if (cp >= 0x1D7CE && cp <= 0x1D7FF) return static_cast<char>('0' + (cp - 0x1D7CE) % 10);
  return 0;
}

// Calls each(cp, bytes) for every well-formed character of text; stray bytes are skipped alone.
template <class Each>
void forEachCharacter(std::string_view text, Each each) {
  while (!text.empty()) {
    char32_t cp = 0;
    const size_t len = core::utf8Sequence(text, cp);
    if (len == 0) {
      text.remove_prefix(1);  // a stray byte goes alone; what follows is read afresh
      continue;
    }
    each(cp, text.substr(0, len));
    text.remove_prefix(len);
  }
}

}  // namespace

std::string cleanHostText(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  size_t shownEnd = 0;  // after the last character that is not blank
  forEachCharacter(name, [&](char32_t cp, std::string_view bytes) {
    if (inRanges(cp, kHidden) || (out.empty() && inRanges(cp, kBlank))) return;
    out.append(bytes);
    if (!inRanges(cp, kBlank)) shownEnd = out.size();
  });
  out.resize(shownEnd);
  return out;
}

bool looksLikeIPv4(std::string_view name) {
  std::string skeleton;
  bool other = false;  // a character that no address holds
  forEachCharacter(name, [&](char32_t cp, std::string_view) {
    if (inRanges(cp, kHidden) || inRanges(cp, kBlank) || inRanges(cp, kCombining)) return;
    if (const char digit = digitLookalike(cp)) {
      skeleton += digit;
    } else if (inRanges(cp, kDotLookalikes)) {
      skeleton += '.';
    } else {
      other = true;
    }
  });
  if (other) return false;
  const size_t first = skeleton.find_first_not_of('.'), last = skeleton.find_last_not_of('.');
  if (first == std::string::npos) return false;
  return core::parseIPv4(std::string_view(skeleton).substr(first, last - first + 1),
                         core::LeadingZeros::Allowed)
      .has_value();
}

std::optional<IPv4Octets> parseIPv4(std::string_view text) {
  if (text.find(':') == std::string_view::npos) return core::parseIPv4(text);
  const auto v6 = parseIPv6(text);
  if (!v6) return std::nullopt;
  return mappedIPv4(*v6);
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
