// The vendor table: a strict comma-separated reader, the once-only load, and the look-ups.
//
// Sections: white space and case · the table reader · the map · MAC prefixes · Vendor.
#include "lanscan/oui/oui.h"

#include <array>
#include <mutex>
#include <optional>
#include <vector>

#include "embed/vendorPrefixTable.h"

namespace pelloran::lanscan::oui {
namespace {

// ---- white space and case ----

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Decodes the UTF-8 sequence of `len` bytes at s; nullopt when it is not one.
std::optional<char32_t> decode(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return std::nullopt;
  if (b(0) < 0x80) return s.size() == 1 ? std::optional<char32_t>(b(0)) : std::nullopt;
  size_t len = 0;
  char32_t c = 0;
  if ((b(0) & 0xE0) == 0xC0) len = 2, c = b(0) & 0x1F;
  else if ((b(0) & 0xF0) == 0xE0) len = 3, c = b(0) & 0x0F;
  else if ((b(0) & 0xF8) == 0xF0) len = 4, c = b(0) & 0x07;
  if (len == 0 || s.size() != len) return std::nullopt;
  for (size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b(i) & 0x3F);
  }
  return c;
}

size_t leadLength(unsigned char b) {
  if (b < 0x80) return 1;
  if ((b & 0xE0) == 0xC0) return 2;
  if ((b & 0xF0) == 0xE0) return 3;
  if ((b & 0xF8) == 0xF0) return 4;
  return 0;
}

// ASCII only: prefixes are hexadecimal, and a key with other letters can never be looked up.
std::string lowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// ---- the table reader ----
//
// RFC 4180 with these rules: a line whose first character is '#' is a comment (only at the
// start of a record); an empty line is skipped, but a line of blanks is a one-field record;
// CR LF and LF both end a line; a quoted field may hold commas, quotes written twice and line
// ends; a quote inside an unquoted field, or anything but a comma or a line end after a closing
// quote, is an error; every record has exactly two fields. Leading blanks stay in the field.

using Record = std::array<std::string, 2>;

class TableReader {
 public:
  explicit TableReader(std::string_view text) : t_(text) {}

  // Every record, or nullopt at the first error.
  std::optional<std::vector<Record>> readAll() {
    std::vector<Record> out;
    out.reserve(t_.size() / 32);
    while (skipIgnoredLines()) {
      Record r;
      if (!readRecord(r)) return std::nullopt;
      out.push_back(std::move(r));
    }
    return out;
  }

 private:
  bool at(size_t i, char c) const { return i < t_.size() && t_[i] == c; }

  // Length of the line end at i (LF, CR LF, or a CR that ends the text); 0 when none.
  size_t lineEnd(size_t i) const {
    if (at(i, '\n')) return 1;
    if (at(i, '\r') && at(i + 1, '\n')) return 2;
    if (at(i, '\r') && i + 1 == t_.size()) return 1;
    return 0;
  }

  // Skips comment and empty lines; false at the end of the text.
  bool skipIgnoredLines() {
    while (pos_ < t_.size()) {
      if (t_[pos_] == '#') {
        const size_t nl = t_.find('\n', pos_);
        pos_ = nl == std::string_view::npos ? t_.size() : nl + 1;
      } else if (const size_t n = lineEnd(pos_)) {
        pos_ += n;
      } else {
        return true;
      }
    }
    return false;
  }

  bool readRecord(Record& r) {
    size_t count = 0;
    for (;;) {
      std::string field;
      bool last = false;
      if (!(at(pos_, '"') ? readQuoted(field, last) : readBare(field, last))) return false;
      if (count < r.size()) r[count] = std::move(field);
      ++count;
      if (last) return count == r.size();
    }
  }

  // After the field: a comma (another field follows) or a line end or the end of the text.
  bool endField(bool& last) {
    if (at(pos_, ',')) {
      ++pos_;
      return true;
    }
    if (pos_ == t_.size()) {
      last = true;
      return true;
    }
    if (const size_t n = lineEnd(pos_)) {
      pos_ += n;
      last = true;
      return true;
    }
    return false;
  }

  bool readBare(std::string& field, bool& last) {
    const size_t start = pos_;
    while (pos_ < t_.size() && t_[pos_] != ',' && t_[pos_] != '\n') {
      if (t_[pos_] == '"') return false;
      ++pos_;
    }
    size_t end = pos_;
    // A CR right before the line end belongs to the line end.
    if (end > start && t_[end - 1] == '\r' && (pos_ == t_.size() || t_[pos_] == '\n')) {
      --end;
      --pos_;
    }
    field.assign(t_.substr(start, end - start));
    return endField(last);
  }

  bool readQuoted(std::string& field, bool& last) {
    ++pos_;  // the opening quote
    for (;;) {
      const size_t q = t_.find_first_of("\"\r", pos_);
      if (q == std::string_view::npos) return false;  // never closed
      field.append(t_.substr(pos_, q - pos_));
      pos_ = q;
      if (t_[q] == '\r') {
        field += at(q + 1, '\n') ? "\n" : "\r";
        pos_ += at(q + 1, '\n') ? 2 : 1;
      } else if (at(q + 1, '"')) {
        field += '"';
        pos_ += 2;
      } else {
        ++pos_;  // the closing quote
        return endField(last);
      }
    }
  }

  std::string_view t_;
  size_t pos_ = 0;
};

// ---- the map ----

detail::VendorMap& vendorMap() {
  static detail::VendorMap map;
  return map;
}

std::once_flag loadOnce;

}  // namespace

namespace detail {

std::string_view trimUnicodeSpace(std::string_view s) {
  while (!s.empty()) {
    const size_t n = leadLength(static_cast<unsigned char>(s.front()));
    if (n == 0 || n > s.size()) break;
    const auto c = decode(s.substr(0, n));
    if (!c || !isUnicodeSpace(*c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    const auto c = decode(s.substr(start));
    if (!c || !isUnicodeSpace(*c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

VendorMap parseVendorTable(std::string_view table) {
  // Nothing is stored until the whole table has been read without error.
  auto records = TableReader(table).readAll();
  VendorMap map;
  if (!records) return map;
  map.reserve(records->size());
  for (Record& r : *records) {
    std::string key = lowerASCII(trimUnicodeSpace(r[0]));
    const std::string_view name = trimUnicodeSpace(r[1]);
    if (key.empty() || name.empty()) continue;
    map.insert_or_assign(std::move(key), std::string(name));
  }
  return map;
}

std::string lookup(const VendorMap& map, std::string_view mac) {
  const std::string p = extractOUI(mac);
  if (p.empty() || IsLocallyAdministered(p)) return {};
  const auto it = map.find(p);
  return it == map.end() ? std::string() : it->second;
}

}  // namespace detail

std::string_view vendorPrefixTable() { return embedded::vendorPrefixTable(); }

void loadTable() { vendorMap() = detail::parseVendorTable(vendorPrefixTable()); }

// ---- MAC prefixes ----

Octet hexNibble(char c) {
  if (c >= '0' && c <= '9') return {static_cast<std::uint8_t>(c - '0'), true};
  if (c >= 'a' && c <= 'f') return {static_cast<std::uint8_t>(c - 'a' + 10), true};
  if (c >= 'A' && c <= 'F') return {static_cast<std::uint8_t>(c - 'A' + 10), true};
  return {};
}

Octet hexByte(char hi, char lo) {
  const Octet h = hexNibble(hi), l = hexNibble(lo);
  if (!h.valid || !l.valid) return {};
  return {static_cast<std::uint8_t>(h.value * 16 + l.value), true};
}

std::string extractOUI(std::string_view mac) {
  std::string s = lowerASCII(detail::trimUnicodeSpace(mac));
  if (s.empty()) return {};
  for (char& c : s)
    if (c == '-') c = ':';
  if (s.find(':') == std::string::npos) {
    if (s.size() < 6) return {};
    return s.substr(0, 2) + ':' + s.substr(2, 2) + ':' + s.substr(4, 2);
  }
  // The first three colon-separated pieces; whatever follows the third colon is not looked at.
  std::string_view rest = s;
  std::array<std::string_view, 3> pieces;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const size_t colon = rest.find(':');
    if (colon == std::string_view::npos && i < 2) return {};
    pieces[i] = rest.substr(0, colon);
    if (pieces[i].size() != 2) return {};
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return std::string(pieces[0]) + ':' + std::string(pieces[1]) + ':' + std::string(pieces[2]);
}

bool IsLocallyAdministered(std::string_view mac) {
  const std::string p = extractOUI(mac);
  if (p.size() < 2) return false;
  const Octet first = hexByte(p[0], p[1]);
  return first.valid && (first.value & 0x02) != 0;
}

// ---- Vendor ----

std::string Vendor(std::string_view mac) {
  std::call_once(loadOnce, loadTable);
  return detail::lookup(vendorMap(), mac);
}

}  // namespace pelloran::lanscan::oui
