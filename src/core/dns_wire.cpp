// DNS messages: the query, the checks on a reply, names with compression, the answer's records;
// and the resolv.conf servers.
#include "core/dns_wire.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/text.h"

namespace pelloran::core {
namespace {

constexpr std::uint16_t kFlagsRecursionDesired = 0x0100;
constexpr unsigned char kFlagResponse = 0x80;       // QR, in the first flags byte
constexpr unsigned char kOpcodeBits = 0x78;         // OPCODE, in the first flags byte: 0 is QUERY
constexpr unsigned char kFlagTruncated = 0x02;      // TC, in the first flags byte
constexpr unsigned char kFlagAuthoritative = 0x04;  // AA, in the first flags byte
constexpr unsigned char kFlagRecursionAvailable = 0x80;  // RA, in the second flags byte
constexpr int kRcodeNoError = 0;
constexpr int kRcodeNameError = 3;  // NXDOMAIN: a real answer, only a negative one
constexpr unsigned char kPointerBits = 0xC0;
// Pointers that one name may follow. Each must lead backwards, and the name's length is bounded,
// so even a loop through labels ends; this only bounds the work on a hostile message.
constexpr int kMaxPointers = 64;

char foldCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool foldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

void putU16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xff));
}

std::uint16_t getU16(std::string_view msg, size_t pos) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(msg[pos]) << 8 |
                                    static_cast<unsigned char>(msg[pos + 1]));
}

std::string folded(std::string name) {
  for (char& c : name) c = foldCase(c);
  return name;
}

// One resource record of the answer section, its data still in the message.
struct Record {
  std::string owner;  // case folded
  std::uint16_t type = 0, cls = 0;
  size_t dataPos = 0, dataLen = 0;
};

// Reads the record at pos and moves pos past it; false when it is cut short or malformed.
bool readRecord(std::string_view msg, size_t& pos, Record& r) {
  r.owner = folded(readDNSName(msg, pos, pos));
  // TYPE, CLASS, TTL, RDLENGTH
  if (r.owner.empty() || msg.size() - pos < 10) return false;
  r.type = getU16(msg, pos);
  r.cls = getU16(msg, pos + 2);
  r.dataLen = getU16(msg, pos + 8);
  r.dataPos = pos + 10;
  if (msg.size() - r.dataPos < r.dataLen) return false;
  pos = r.dataPos + r.dataLen;
  return true;
}

// The single name that makes up a record's data, or empty.
std::string nameInData(std::string_view msg, const Record& r) {
  size_t end = 0;
  std::string name = readDNSName(msg, r.dataPos, end);
  return end == r.dataPos + r.dataLen ? name : std::string();
}

}  // namespace

std::vector<std::string_view> splitLabels(std::string_view name) {
  std::vector<std::string_view> labels;
  size_t start = 0;
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    if (dot > start) labels.push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  return labels;
}

std::string buildDNSQuery(std::uint16_t id, std::string_view name, std::uint16_t type) {
  const auto labels = splitLabels(name);
  size_t wireBytes = 1;  // the root's zero
  for (std::string_view label : labels) {
    if (label.size() > kDNSMaxLabelBytes) return {};
    wireBytes += 1 + label.size();
  }
  if (wireBytes > kDNSMaxNameBytes) return {};
  std::string msg;
  putU16(msg, id);
  putU16(msg, kFlagsRecursionDesired);
  putU16(msg, 1);  // QDCOUNT
  putU16(msg, 0);  // ANCOUNT
  putU16(msg, 0);  // NSCOUNT
  putU16(msg, 0);  // ARCOUNT
  for (std::string_view label : labels) {
    msg.push_back(static_cast<char>(label.size()));
    msg.append(label);
  }
  msg.push_back('\0');
  putU16(msg, type);
  putU16(msg, kDNSClassIN);
  return msg;
}

bool isDNSResponseTo(std::string_view query, std::string_view reply) {
  if (query.size() < kDNSHeaderSize + 4 || reply.size() < query.size()) return false;
  if (reply.substr(0, 2) != query.substr(0, 2)) return false;
  const auto flags = static_cast<unsigned char>(reply[2]);
  if ((flags & kFlagResponse) == 0 || (flags & kOpcodeBits) != 0) return false;
  if (reply.substr(4, 2) != query.substr(4, 2)) return false;  // QDCOUNT: our one question
  // Resolvers may echo the name in another case (0x20 mixing); length bytes (< 64) fold to
  // themselves, so the whole name can be folded.
  const size_t nameEnd = query.size() - 4;
  if (!foldedEqual(reply.substr(kDNSHeaderSize, nameEnd - kDNSHeaderSize),
                   query.substr(kDNSHeaderSize, nameEnd - kDNSHeaderSize)))
    return false;
  return reply.substr(nameEnd, 4) == query.substr(nameEnd, 4);
}

int dnsRcode(std::string_view reply) {
  if (reply.size() < kDNSHeaderSize) return -1;
  return static_cast<unsigned char>(reply[3]) & 0x0f;
}

bool dnsTruncated(std::string_view reply) {
  return reply.size() >= kDNSHeaderSize &&
         (static_cast<unsigned char>(reply[2]) & kFlagTruncated) != 0;
}

bool dnsRecursedOrAuthoritative(std::string_view reply) {
  return reply.size() >= kDNSHeaderSize &&
         ((static_cast<unsigned char>(reply[2]) & kFlagAuthoritative) != 0 ||
          (static_cast<unsigned char>(reply[3]) & kFlagRecursionAvailable) != 0);
}

Failure checkDNSRcode(std::string_view reply) {
  const int rcode = dnsRcode(reply);
  if (rcode < 0) return Error{"DNS response too short"};
  if (rcode == kRcodeNoError || rcode == kRcodeNameError) return std::nullopt;
  static constexpr const char* kNames[] = {"NOERROR",  "FORMERR", "SERVFAIL",
                                           "NXDOMAIN", "NOTIMP",  "REFUSED"};
  const std::string code = rcode < 6 ? kNames[rcode] : "code " + std::to_string(rcode);
  return Error{"DNS server answered " + code};
}

std::string readDNSName(std::string_view msg, size_t pos, size_t& next) {
  std::string text;
  size_t wireBytes = 1;  // the root's zero
  bool jumped = false;
  int pointers = 0;
  for (;;) {
    if (pos >= msg.size()) return {};
    const auto len = static_cast<unsigned char>(msg[pos]);
    if ((len & kPointerBits) == kPointerBits) {
      if (pos + 1 >= msg.size() || ++pointers > kMaxPointers) return {};
      const size_t target =
          static_cast<size_t>(len & ~kPointerBits) << 8 | static_cast<unsigned char>(msg[pos + 1]);
      if (target >= pos) return {};  // forwards or onto itself
      if (!jumped) next = pos + 2;
      jumped = true;
      pos = target;
      continue;
    }
    if ((len & kPointerBits) != 0) return {};  // the reserved label types
    if (len == 0) break;
    wireBytes += 1 + len;
    if (wireBytes > kDNSMaxNameBytes || msg.size() - pos - 1 < len) return {};
    const std::string_view label = msg.substr(pos + 1, len);
    // A dot inside a label would read as two labels.
    if (label.find('.') != std::string_view::npos) return {};
    text.append(label);
    text.push_back('.');
    pos += 1 + len;
  }
  if (!jumped) next = pos + 1;
  return text.empty() ? std::string(".") : text;
}

std::vector<std::string> dnsAnswerNames(std::string_view reply, std::uint16_t type) {
  size_t pos = kDNSHeaderSize;
  std::string target = readDNSName(reply, pos, pos);
  if (target.empty() || reply.size() - pos < 4) return {};
  pos += 4;  // QTYPE, QCLASS: checked against our question already
  const std::uint16_t answers = getU16(reply, 6);
  // Each record read once, its owner folded once; the alias steps below only look names up.
  std::vector<Record> records;
  std::unordered_map<std::string_view, std::vector<size_t>> byOwner;
  for (std::uint16_t i = 0; i < answers; ++i) {
    Record r;
    if (!readRecord(reply, pos, r)) break;
    if (r.cls == kDNSClassIN) records.push_back(std::move(r));
  }
  for (size_t i = 0; i < records.size(); ++i) byOwner[records[i].owner].push_back(i);
  target = folded(std::move(target));
  for (int step = 0; step <= kDNSMaxAliasSteps; ++step) {
    const auto owned = byOwner.find(target);
    if (owned == byOwner.end()) return {};
    std::vector<std::string> names;
    std::string alias;
    for (const size_t i : owned->second) {
      const Record& r = records[i];
      if (r.type == type) {
        if (std::string n = nameInData(reply, r); !n.empty()) names.push_back(std::move(n));
      } else if (r.type == kDNSTypeCNAME && alias.empty()) {
        alias = nameInData(reply, r);
      }
    }
    if (!names.empty() || alias.empty()) return names;
    alias = folded(std::move(alias));
    if (alias == target) return {};  // an alias for itself leads nowhere
    target = std::move(alias);
  }
  return {};
}

namespace {

// An IPv4 address as inet_aton reads it, the whole text: one to four numbers joined by dots,
// each decimal, octal (leading 0) or hexadecimal (0x), the last one filling the bytes left.
std::optional<std::uint32_t> inetAtonExact(std::string_view s) {
  const auto parts = split(s, '.');
  if (parts.empty() || parts.size() > 4) return std::nullopt;
  std::uint32_t addr = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string_view p = parts[i];
    unsigned base = 10;
    if (p.size() > 1 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
      base = 16;
      p.remove_prefix(2);
    } else if (p.size() > 1 && p[0] == '0') {
      base = 8;
    }
    if (p.empty() && base != 16) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : p) {
      const int d = hexValue(c);
      if (d < 0 || static_cast<unsigned>(d) >= base) return std::nullopt;
      v = v * base + static_cast<unsigned>(d);
      if (v > 0xffffffffu) return std::nullopt;
    }
    const bool last = i + 1 == parts.size();
    const std::uint64_t limit = last ? (0xffffffffull >> (8 * i)) : 0xffu;
    if (v > limit) return std::nullopt;
    addr |= static_cast<std::uint32_t>(last ? v : v << (8 * (3 - i)));
  }
  return addr;
}

// Servers glibc's resolver keeps, IPv6 ones included (MAXNS).
constexpr size_t kResolvConfMaxServers = 3;

}  // namespace

std::vector<std::string> resolvConfServers(std::string_view text) {
  constexpr std::string_view kKeyword = "nameserver";
  std::vector<std::string> out;
  for (std::string_view line : split(text, '\n')) {
    if (out.size() == kResolvConfMaxServers) break;
    if (line.substr(0, kKeyword.size()) != kKeyword || line.size() == kKeyword.size()) continue;
    if (line[kKeyword.size()] != ' ' && line[kKeyword.size()] != '\t') continue;
    line.remove_prefix(kKeyword.size());
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    const std::string_view address =
        line.substr(0, line.find_first_of(std::string_view(" \t\0", 3)));
    if (address.empty()) continue;
    if (const auto a = inetAtonExact(address)) {
      out.push_back(
          dottedDecimal({static_cast<std::uint8_t>(*a >> 24), static_cast<std::uint8_t>(*a >> 16),
                         static_cast<std::uint8_t>(*a >> 8), static_cast<std::uint8_t>(*a)}));
    } else if (parseIPv6(address.substr(0, address.find('%')))) {
      // The zone, whatever it says, stays: an unknown one is dropped when the socket is made.
      out.emplace_back(address);
    }
  }
  return out;
}

std::vector<std::string> parseResolvConf(std::string_view text) {
  std::vector<std::string> out;
  for (std::string& s : resolvConfServers(text))
    if (s.find(':') == std::string::npos) out.push_back(std::move(s));
  return out;
}

}  // namespace pelloran::core
