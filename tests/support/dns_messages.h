// DNS messages built by hand for tests: names in wire form, compression pointers, and responses
// with chosen answer records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/dns_wire.h"

namespace pelloran::testing {

inline std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int c : b) s.push_back(static_cast<char>(c));
  return s;
}

inline std::string u16(std::uint16_t v) {
  return bytes({v >> 8, v & 0xff});
}

// A name in wire form, uncompressed.
inline std::string wireName(std::string_view dotted) {
  std::string out;
  for (std::string_view label : core::splitLabels(dotted)) {
    out.push_back(static_cast<char>(label.size()));
    out.append(label);
  }
  out.push_back('\0');
  return out;
}

inline std::string pointerTo(size_t offset) {
  return bytes({0xc0 | static_cast<int>(offset >> 8), static_cast<int>(offset & 0xff)});
}

// One answer record. An owner or name data of "@" points at the question's name, as servers
// compress it.
struct RR {
  std::string owner;
  std::uint16_t type;
  std::string data;  // a name in dotted text for PTR and CNAME, else raw bytes
  std::uint16_t cls = core::kDNSClassIN;
};

// A response to `query` with these answer records and this response code.
inline std::string responseTo(const std::string& query, const std::vector<RR>& answers,
                              int rcode = 0) {
  std::string r = query;
  r[2] = static_cast<char>(0x81);
  r[3] = static_cast<char>(0x80 | rcode);
  r.replace(6, 2, u16(static_cast<std::uint16_t>(answers.size())));
  const auto name = [](const std::string& n) { return n == "@" ? pointerTo(12) : wireName(n); };
  for (const RR& a : answers) {
    const bool isName = a.type == core::kDNSTypePTR || a.type == core::kDNSTypeCNAME;
    const std::string data = isName ? name(a.data) : a.data;
    r += name(a.owner) + u16(a.type) + u16(a.cls) + bytes({0, 0, 0, 60}) +
         u16(static_cast<std::uint16_t>(data.size())) + data;
  }
  return r;
}

// A hostile response near `size` bytes that is costly to read carelessly: the question's name is
// an alias for a 250-byte name, which hundreds of further records own (each by a pointer) and
// which is an alias for itself. It names nothing.
inline std::string selfAliasReply(const std::string& query, size_t size = 4096) {
  std::string r = responseTo(query, {});
  std::string longName;
  while (longName.size() < 240) longName += "abcdefghijklmnopqrstuvwxyz012.";
  const size_t at = r.size() + 12;  // where the first record's data starts
  const auto cname = [&](const std::string& owner, const std::string& data) {
    r += owner + u16(core::kDNSTypeCNAME) + u16(core::kDNSClassIN) + bytes({0, 0, 0, 60}) +
         u16(static_cast<std::uint16_t>(data.size())) + data;
  };
  cname(pointerTo(12), wireName(longName));
  std::uint16_t count = 1;
  for (; r.size() + 14 <= size; ++count) cname(pointerTo(at), pointerTo(at));
  r.replace(6, 2, u16(count));
  return r;
}

}  // namespace pelloran::testing
