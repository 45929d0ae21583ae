// The vendor table: a strict comma-separated reader, the once-only load, and the look-ups.
//
// Sections: white space and case · the table reader · the map · MAC prefixes · Vendor.
#include "lanscan/oui/oui.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

#include "core/text.h"
#include "embed/vendorPrefixTable.h"

namespace pelloran::lanscan::oui {
namespace {

// ---- white space and case ----

bool isUnicodeSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// ASCII only, for the table's keys and the looked-up addresses alike: real prefixes are
// hexadecimal digits.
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

using Record = std::array<std::string_view, 2>;

class TableReader {
 public:
  // Fields point into text, or into `owned` where reading changed their bytes.
  TableReader(std::string_view text, std::deque<std::string>& owned) : t_(text), owned_(owned) {}

  enum class Next { Row, End, Error };

  // The next record, the end of the text, or an error (after which nothing more is read).
  Next next(Record& r) {
    if (!skipIgnoredLines()) return Next::End;
    return readRecord(r) ? Next::Row : Next::Error;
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
      std::string_view field;
      bool last = false;
      if (!(at(pos_, '"') ? readQuoted(field, last) : readBare(field, last))) return false;
      if (count < r.size()) r[count] = field;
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

  bool readBare(std::string_view& field, bool& last) {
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
    field = t_.substr(start, end - start);
    return endField(last);
  }

  bool readQuoted(std::string_view& field, bool& last) {
    const size_t start = ++pos_;  // past the opening quote; pos_ now marks what is copied
    std::string* copy = nullptr;  // made only once the bytes differ from the text's
    for (size_t from = start;;) {
      size_t q = from;
      while (q < t_.size() && t_[q] != '"' && t_[q] != '\r') ++q;
      if (q == t_.size()) return false;  // never closed
      const bool crlf = t_[q] == '\r' && at(q + 1, '\n');
      if (t_[q] == '\r' && !crlf) {  // a lone CR is field text
        from = q + 1;
        continue;
      }
      if (t_[q] == '"' && !at(q + 1, '"')) {
        if (copy) copy->append(t_.substr(pos_, q - pos_));
        field = copy ? std::string_view(*copy) : t_.substr(start, q - start);
        pos_ = q + 1;  // past the closing quote
        return endField(last);
      }
      // CR LF becomes LF, and a doubled quote one quote.
      if (!copy) copy = &owned_.emplace_back(t_.substr(start, pos_ - start));
      copy->append(t_.substr(pos_, q - pos_));
      copy->push_back(crlf ? '\n' : '"');
      pos_ = from = q + 2;
    }
  }

  std::string_view t_;
  std::deque<std::string>& owned_;
  size_t pos_ = 0;
};

// ---- the map ----

// Loaded once and never released, so the names Vendor hands out stay valid.
const detail::VendorMap* loadedMap = nullptr;
std::once_flag loadOnce;

// The locally-administered bit of a prefix that extractOUI has produced.
bool localBit(std::string_view prefix) {
  if (prefix.size() < 2) return false;
  const Octet first = hexByte(prefix[0], prefix[1]);
  return first.valid && (first.value & 0x02) != 0;
}

bool isLowerASCII(std::string_view s) {
  for (char c : s)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

}  // namespace

namespace detail {

std::string_view trimUnicodeSpace(std::string_view s) {
  // ASCII bytes are decided at once; only a multi-byte sequence at either end is decoded.
  const auto asciiSpace = [](unsigned char b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); };
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.front());
    if (b < 0x80) {
      if (!asciiSpace(b)) break;
      s.remove_prefix(1);
      continue;
    }
    char32_t c = 0;
    const size_t n = core::utf8Sequence(s, c);
    if (n == 0 || !isUnicodeSpace(c)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    const auto b = static_cast<unsigned char>(s.back());
    if (b < 0x80) {
      if (!asciiSpace(b)) break;
      s.remove_suffix(1);
      continue;
    }
    size_t start = s.size() - 1;
    while (start > 0 && s.size() - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
      --start;
    // The tail must be one whole character.
    char32_t c = 0;
    if (core::utf8Sequence(s.substr(start), c) != s.size() - start || !isUnicodeSpace(c)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

namespace {

std::uint64_t hashKey(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ (h >> 29);
}

}  // namespace

VendorMap::VendorMap(size_t expected) {
  size_t n = 16;
  while (n < expected * 2) n *= 2;
  slots_.resize(n);
}

const VendorMap::Slot* VendorMap::slotFor(std::string_view key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = hashKey(key) & mask;; i = (i + 1) & mask)
    if (slots_[i].key.empty() || slots_[i].key == key) return &slots_[i];
}

void VendorMap::put(std::string_view key, std::string_view name) {
  if (key.empty()) return;
  if ((count_ + 1) * 2 > slots_.size()) {
    VendorMap bigger((count_ + 1) * 2);
    for (const Slot& s : slots_)
      if (!s.key.empty()) bigger.put(s.key, s.name);
    slots_ = std::move(bigger.slots_);
  }
  auto* slot = const_cast<Slot*>(slotFor(key));
  if (slot->key.empty()) ++count_;
  *slot = {key, name};
}

std::string_view VendorMap::find(std::string_view key) const {
  if (slots_.empty() || key.empty()) return {};
  return slotFor(key)->name;
}

bool VendorMap::contains(std::string_view key) const {
  return !slots_.empty() && !key.empty() && !slotFor(key)->key.empty();
}

VendorMap parseVendorTable(std::string_view table) {
  // Sized for one record per line; any read error throws away all that was stored, so the
  // result is as if the whole table had been read before anything was stored.
  VendorMap map(static_cast<size_t>(std::count(table.begin(), table.end(), '\n')) + 1);
  TableReader reader(table, map.owned);
  Record r;
  for (;;) {
    const auto step = reader.next(r);
    if (step == TableReader::Next::End) return map;
    if (step == TableReader::Next::Error) return VendorMap{};
    std::string_view key = trimUnicodeSpace(r[0]);
    const std::string_view name = trimUnicodeSpace(r[1]);
    if (key.empty() || name.empty()) continue;
    if (!isLowerASCII(key)) key = map.owned.emplace_back(lowerASCII(key));
    map.put(key, name);
  }
}

std::string_view lookup(const VendorMap& map, std::string_view mac) {
  const std::string p = extractOUI(mac);
  if (p.empty() || localBit(p)) return {};
  return map.find(p);
}

}  // namespace detail

std::string_view vendorPrefixTable() {
  return embedded::vendorPrefixTable();
}

void loadTable() {
  loadedMap = new detail::VendorMap(detail::parseVendorTable(vendorPrefixTable()));
}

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
  // Works on the trimmed view without copying it: lower-casing ASCII and turning '-' into ':'
  // change no byte counts, so the pieces are the same.
  const std::string_view s = detail::trimUnicodeSpace(mac);
  if (s.empty()) return {};
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto isSeparator = [](char c) { return c == ':' || c == '-'; };
  std::string out(8, ':');
  if (std::none_of(s.begin(), s.end(), isSeparator)) {
    // Twelve digits (or any six bytes and more) without separators; not checked for hex.
    if (s.size() < 6) return {};
    for (size_t i = 0; i < 6; ++i) out[i + i / 2] = lower(s[i]);
    return out;
  }
  // The first three pieces must be two bytes each; whatever follows the third is not looked at.
  size_t pos = 0;
  for (size_t k = 0; k < 3; ++k) {
    size_t end = pos;
    while (end < s.size() && !isSeparator(s[end])) ++end;
    if (k < 2 && end == s.size()) return {};  // fewer than three pieces
    if (end - pos != 2) return {};
    out[3 * k] = lower(s[pos]);
    out[3 * k + 1] = lower(s[pos + 1]);
    pos = end + 1;
  }
  return out;
}

bool IsLocallyAdministered(std::string_view mac) {
  return localBit(extractOUI(mac));
}

// ---- Vendor ----

std::string_view Vendor(std::string_view mac) {
  std::call_once(loadOnce, loadTable);
  return detail::lookup(*loadedMap, mac);
}

}  // namespace pelloran::lanscan::oui
