// One row of the My Network list.
#include <initializer_list>

#include "app/devices_tab.h"
#include "core/text.h"
#include "lanscan/helpers.h"
#include "ui/theme.h"

namespace pelloran::app {
namespace {

using lanscan::Device;

// A longer services text keeps at most 57 bytes and gains "…", which is three bytes in UTF-8, so
// what is shown never exceeds 60 bytes. A 75-byte text becomes 57 bytes plus the ellipsis.
constexpr std::size_t kServicesShown = 60;
constexpr std::size_t kServicesCut = 57;

// Case-sensitive substring search, so callers lower-case the text first, and a key also matches
// inside a longer word.
bool containsAny(std::string_view text, std::initializer_list<std::string_view> keys) {
  for (auto k : keys)
    if (text.find(k) != std::string_view::npos) return true;
  return false;
}

std::shared_ptr<tk::Text> textOf(std::string s, float size, bool bold, tk::Color c) {
  auto t = tk::Text::create(std::move(s), c);
  t->setTextSize(size);
  t->setStyle({.bold = bold});
  t->setAlignment(tk::Alignment::Leading);
  return t;
}

// ---- UTF-8 -----------------------------------------------------------------------------------

constexpr char32_t kMalformed = 0xFFFFFFFF;

// Decodes the code point at s[i] and moves i past it. A malformed sequence gives kMalformed and
// moves past one byte only, which the caller copies through unchanged.
char32_t decode(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t n = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte's high bits give the count of continuation bytes, and its low bits give the
  // first bits of the code point. For "é", C3 A9: cp starts at 0x03 and n is 1, then (0x03 << 6) |
  // 0x29 gives 0xE9 and i advances by two.
  if ((c & 0xE0) == 0xC0) {
    n = 1;
    cp = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2;
    cp = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3;
    cp = c & 0x07u;
  } else {
    ++i;
    return kMalformed;
  }
  for (std::size_t k = 1; k <= n; ++k) {
    // A sequence fails if the end of the text cuts it off or a byte not of the form 10xxxxxx
    // breaks it. Then i moves by one byte only, so the bytes after the lead are decoded afresh.
    if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kMalformed;
    }
    cp = (cp << 6) | (byte(i + k) & 0x3Fu);
  }
  i += n + 1;
  return cp;
}

// Picks one to four bytes by range; 0x39C, below 0x800, gives CE 9C.
void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Each result is a single code point, so ß, whose capital form is two letters, is handled by
// upperCase instead.
char32_t upper(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c == 0xB5) return 0x39C;  // micro sign: Greek capital mu
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {
    if (c == 0x131) return 'I';
    if (c == 0x17F) return 'S';
    if (c == 0x138 || c == 0x149) return c;  // no capital
    // Pairs start on an even code point, except in 0139-0148 and 0179-017E.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // Outside the two shifted stretches, an odd code point is the small letter, so 0x101 gives
    // 0x100. Inside them the even one is, so 0x13A gives 0x139 and 0x179 stays.
    const bool lower = oddPairs ? (c % 2 == 0) : (c % 2 == 1);
    return lower ? c - 1 : c;
  }
  if (c == 0x3AC) return 0x386;
  if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
  if (c == 0x3C2) return 0x3A3;  // final sigma
  if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
  if (c == 0x3CC) return 0x38C;
  if (c >= 0x3CD && c <= 0x3CE) return c - 0x3F;
  if (c >= 0x430 && c <= 0x44F) return c - 0x20;
  if (c >= 0x450 && c <= 0x45F) return c - 0x50;
  return c;
}

}  // namespace

// The reserve is only a first size: ß grows to two letters, while ı and ſ shrink from two bytes to
// one.
std::string upperCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t start = i;
    const char32_t cp = decode(s, i);
    // Here start to i spans the one byte that decode stepped over, copied as it is.
    if (cp == kMalformed) {
      out.append(s.substr(start, i - start));
    } else if (cp == 0xDF) {
      out += "SS";
    } else {
      encode(upper(cp), out);
    }
  }
  return out;
}

// ---- the row's parts -------------------------------------------------------------------------

tk::Color rowBackground(Device d) {
  if (!d.IsSelf) return ui::ColorSurface;
  tk::Color c = ui::ColorSuccess;
  c.a = 32;
  return c;
}

std::string devicedSubline(Device d) {
  std::string line = d.IP;
  // Empty MAC or vendor fields are skipped along with their separators, so a device known only by
  // its address shows the address alone.
  for (const std::string* part : {&d.MAC, &d.Vendor})
    if (!part->empty()) line += " \u00B7 " + *part;
  if (!d.Services.empty()) {
    std::string services = d.Services;
    if (services.size() > kServicesShown) {
      // Never half a character: back off to the start of the one the cut would split.
      std::size_t cut = kServicesCut;
      while (cut > 0 && (static_cast<unsigned char>(services[cut]) & 0xC0) == 0x80) --cut;
      // If byte 57 continues a two-byte character that starts at byte 56, cut stops at 56 and the
      // whole character is dropped before the "…".
      services = services.substr(0, cut) + "\u2026";
    }
    line += "  \u00B7  " + services;
  }
  return line;
}

// A device address that does not parse gives an empty optional, which never equals the parsed
// gateway.
bool isRouter(Device d, std::string_view gateway) {
  // The gateway's address as the routing table gives it, the device's as the ARP table lists it:
  // compared as addresses, not as texts.
  if (const auto gw = lanscan::parseIPv4(gateway)) return lanscan::parseIPv4(d.IP) == gw;
  const auto parts = core::split(d.IP, '.');
  return parts.size() == 4 && (parts[3] == "1" || parts[3] == "254");
}

// The first matching test decides, in this order: this machine, router, services, name, vendor. A
// device named "iphone" that advertises "_airplay." gets the services icon, not the name's.
std::string iconForDevice(Device d, std::string_view gateway) {
  const std::string services = core::toLower(d.Services);
  const std::string vendor = core::toLower(d.Vendor);
  const std::string name = core::toLower(d.DisplayName());
  if (d.IsSelf) return "\U0001F5A5";
  if (isRouter(d, gateway)) return "\U0001F4E1";
  if (containsAny(services, {"_printer.", "_ipp.", "_ipps."})) return "\U0001F5A8";
  if (containsAny(services,
                  {"_airplay.", "_googlecast.", "_spotify-connect.", "_sonos.", "_raop."}))
    return "\U0001F50A";
  if (containsAny(services, {"_hap.", "_homekit.", "_meshcop."})) return "\U0001F4A1";
  if (containsAny(services, {"_smb.", "_afpovertcp."})) return "\U0001F4BE";
  if (containsAny(name, {"iphone", "ipad"})) return "\U0001F4F1";
  if (containsAny(name, {"macbook", "imac", "mac-mini", "mac mini"}) ||
      containsAny(services, {"_companion-link.", "_workstation."}))
    return "\U0001F4BB";
  if (containsAny(name, {"tv", "apple-tv", "appletv", "roku", "fire", "chromecast"}))
    return "\U0001F4FA";
  if (containsAny(vendor, {"apple"})) return "\U0001F34E";
  if (containsAny(vendor, {"samsung", "lg"})) return "\U0001F4FA";
  if (containsAny(vendor, {"amazon"})) return "\U0001F4E6";
  if (containsAny(vendor, {"sonos"})) return "\U0001F50A";
  return "\U0001F4E6";
}

// This function has its own order, services before name: a device advertising both "_airplay." and
// "_googlecast." is "airplay". The name is checked only when no service key matched.
std::string deviceCategory(Device d) {
  const std::string services = core::toLower(d.Services);
  const std::string name = core::toLower(d.DisplayName());
  if (containsAny(services, {"_printer.", "_ipp.", "_ipps."})) return "printer";
  if (containsAny(services, {"_airplay.", "_raop."})) return "airplay";
  if (containsAny(services, {"_googlecast."})) return "chromecast";
  if (containsAny(services, {"_sonos.", "_spotify-connect."})) return "speaker";
  if (containsAny(services, {"_hap.", "_homekit."})) return "homekit";
  if (containsAny(services, {"_meshcop."})) return "thread";
  if (containsAny(services, {"_smb.", "_afpovertcp."})) return "file share";
  if (containsAny(services, {"_companion-link.", "_workstation."})) return "computer";
  if (containsAny(name, {"iphone"})) return "iphone";
  if (containsAny(name, {"ipad"})) return "ipad";
  return "device";
}

// upperCase keeps non-ASCII labels in capitals. The stack draws the rectangle first and the
// centred label over it.
tk::ObjectPtr chipWidget(std::string_view label, tk::Color fill) {
  auto back = tk::Rectangle::create(fill);
  back->setMinSize({72, 22});
  back->setCornerRadius(6);
  auto text = textOf(upperCase(label), 10, true, ui::ColorText);
  // Empty edges keep a label wider than the chip's minimum ("this computer") off the rounded
  // ends: the box's padding stands between them and the text.
  auto edge = [] { return tk::Rectangle::create(tk::Color{0, 0, 0, 0}); };
  auto line = tk::HBox::create({edge(), text, edge()});
  return tk::Stack::create({back, tk::Center::create(line)});
}

// This machine wins over the router at the gateway address. A device without services gets no
// chip, so deviceCategory's name tests only label devices that advertise something.
tk::ObjectPtr buildChip(Device d, const PlatformWords& words, std::string_view gateway) {
  if (d.IsSelf) return chipWidget(words.thisMachine, ui::ColorSuccess);
  if (isRouter(d, gateway)) return chipWidget("router", ui::ColorAccent);
  if (d.Services.empty()) return tk::Spacer::create();
  return chipWidget(deviceCategory(d), ui::ColorTextMuted);
}

tk::ObjectPtr deviceRow(Device d, const PlatformWords& words, std::string_view gateway) {
  auto back = tk::Rectangle::create(rowBackground(d));
  back->setMinSize({0, 56});
  auto icon = tk::Padded::create(textOf(iconForDevice(d, gateway), 22, false, ui::ColorText));
  // Names and sublines come from the network and can be any length: they end in "…" where the
  // row is too narrow, so no device widens the window.
  auto name = textOf(d.DisplayName(), 14, true, ui::ColorText);
  name->setTruncation(tk::Truncation::Ellipsis);
  auto subline = textOf(devicedSubline(d), 11, false, ui::ColorTextMuted);
  subline->setTruncation(tk::Truncation::Ellipsis);
  auto middle = tk::VBox::create({name, subline});
  auto chip = buildChip(d, words, gateway);
  auto front = tk::Padded::create(tk::Border::create(nullptr, nullptr, icon, chip, middle));
  return tk::Stack::create({back, front});
}

}  // namespace pelloran::app
