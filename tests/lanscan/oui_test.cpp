// The vendor table: its reader on small tables, the embedded table, and the look-ups.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "lanscan/oui/oui.h"

namespace pelloran::lanscan::oui {
namespace {

using detail::VendorMap;

// The map points into its table, so the two are kept together.
struct Loaded {
  // Declared before map, so it is built first; members initialise in declaration order.
  std::string text;
  VendorMap map;
  // Parses the member, not t, which has been moved from by then, so the map points into storage
  // this object owns.
  explicit Loaded(std::string t) : text(std::move(t)), map(detail::parseVendorTable(text)) {}
  // A copied map would still point into the source's text. With the copy deleted no move is
  // declared either, so Loaded(...) is only ever built in place.
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
};

// Nine comment lines ending in LF, as the generated table starts.
const std::string kComments =
    "# MAC vendor table\n# source: registry\n# generated\n# not edited\n# row: prefix,name\n"
    "# CR LF rows\n# quoting\n# RFC 4180\n# first entry wins\n";

// Anything but 0-9, a-f or A-F gives value 0 and valid false. hexByte computes high * 16 + low, so
// 3 and c give 0x3c. It is valid only when both digits are, and its value drops to 0 otherwise,
// even with a readable high digit.
TEST(HexDigits, NibblesAndBytes) {
  struct Case {
    char c;
    int value;
    bool valid;
  };
  for (const Case& k : std::vector<Case>{{'0', 0, true},
                                         {'9', 9, true},
                                         {'a', 10, true},
                                         {'f', 15, true},
                                         {'A', 10, true},
                                         {'F', 15, true},
                                         {'g', 0, false},
                                         {'G', 0, false},
                                         {':', 0, false},
                                         {' ', 0, false},
                                         {'\0', 0, false}}) {
    const Octet o = hexNibble(k.c);
    EXPECT_EQ(o.valid, k.valid) << "'" << k.c << "'";
    EXPECT_EQ(o.value, k.value) << "'" << k.c << "'";
  }
  EXPECT_EQ(hexByte('f', 'F').value, 255);
  EXPECT_TRUE(hexByte('0', '2').valid);
  EXPECT_EQ(hexByte('3', 'c').value, 0x3c);
  EXPECT_FALSE(hexByte('x', '1').valid);
  EXPECT_EQ(hexByte('1', 'x').value, 0);
}

// Takes three two-character octets joined by colons or dashes in any mix, or six unseparated
// characters, after trimming Unicode white space and lower-casing. Characters are not checked as
// hex, while a one-digit, empty or three-character piece, or too few characters, gives an empty
// string.
TEST(ExtractOUI, EveryNotation) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"AA-BB-CC-DD-EE-FF", "aa:bb:cc"},
      {"aa:bb:cc:dd:ee:ff", "aa:bb:cc"},
      {"aabbccddeeff", "aa:bb:cc"},
      {"aa:bb:cc", "aa:bb:cc"},
      {"  Aa:Bb:cC:dd:ee:ff\t", "aa:bb:cc"},
      {"\xc2\xa0"
       "aa:bb:cc:dd:ee:ff",
       "aa:bb:cc"},  // a no-break space is white space too
      {"aabbcc", "aa:bb:cc"},
      {"zzyyxxwwvvuu", "zz:yy:xx"},  // the digits are not checked
      {"aa:bb:cc:d:e:f:1:2", "aa:bb:cc"},
      {"aa-bb:cc", "aa:bb:cc"},
      {"a:bb:cc:dd:ee:ff", ""},  // a one-digit octet is not widened
      {"aa:bb", ""},
      {"aabbc", ""},
      {"aa:bb:ccc:dd", ""},
      {"aa::cc:dd:ee:ff", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const auto& [mac, want] : cases) EXPECT_EQ(extractOUI(mac), want) << "'" << mac << "'";
}

// The 0x02 bit of the first octet decides: 0x37 has it, 0xfd does not. A prefix that cannot be
// read counts as not local.
TEST(IsLocallyAdministered, SecondBitOfTheFirstOctet) {
  for (const char* mac : {"02:00:00:00:00:01", "aa:bb:cc:dd:ee:ff", "0E-11-22-33-44-55",
                          "fa1122334455", "37:00:00", "06:00:00:00:00:00"})
    EXPECT_TRUE(IsLocallyAdministered(mac)) << mac;
  // The multicast bit plays no part; unreadable prefixes are not local.
  for (const char* mac : {"00:11:32:00:00:01", "01:00:5e:00:00:16", "fd-ff:00", "a:bb:cc:dd", "",
                          "g2:00:00:00:00:00", "zzyyxx"})
    EXPECT_FALSE(IsLocallyAdministered(mac)) << mac;
}

// ---- the reader, on small tables ----

TEST(VendorTableReader, LoadsRowsQuotedAndBare) {
  // A comma inside quotes belongs to the name, and a doubled quote inside a quoted field stands
  // for one quote.
  const Loaded m(kComments +
                 "00:11:32,Synology Incorporated\r\n"
                 "3c:5a:b4,\"Google, Inc.\"\r\n"
                 "00:1e:fc,\"JSC \"\"MASSA-K\"\"\"\r\n"
                 "00:00:01,\"\"\"Quoted\"\" first\"\r\n");
  ASSERT_EQ(m.map.size(), 4u);
  EXPECT_EQ(m.map.find("00:11:32"), "Synology Incorporated");
  EXPECT_EQ(m.map.find("3c:5a:b4"), "Google, Inc.");
  EXPECT_EQ(m.map.find("00:1e:fc"), "JSC \"MASSA-K\"");
  EXPECT_EQ(m.map.find("00:00:01"), "\"Quoted\" first");
}

// A row with an empty key or name is skipped without failing the load. A repeated key keeps the
// later name, and empty and # lines may appear anywhere. That leaves four entries.
TEST(VendorTableReader, KeysAndNamesAreCleanedOrSkipped) {
  const Loaded m(kComments +
                 "  AA:BB:CC  ,  Upper Case Key \r\n"
                 "00:00:02,   \r\n"         // empty name: skipped
                 "   ,Nameless prefix\r\n"  // empty key: skipped
                 "00:00:03,\xc2\xa0No-break\xc2\xa0\r\n"
                 "00:00:04,First\r\n"
                 "00:00:04,Second\r\n"  // a later row replaces
                 "\r\n"                 // empty lines are skipped
                 "\n"
                 "# a comment between rows\r\n"
                 "00:00:05,Last row without line end");
  EXPECT_EQ(m.map.find("aa:bb:cc"), "Upper Case Key");
  EXPECT_FALSE(m.map.contains("00:00:02"));
  EXPECT_FALSE(m.map.contains(""));
  EXPECT_EQ(m.map.find("00:00:03"), "No-break");
  EXPECT_EQ(m.map.find("00:00:04"), "Second");
  EXPECT_EQ(m.map.find("00:00:05"), "Last row without line end");
  EXPECT_EQ(m.map.size(), 4u);
}

// Inside quotes a CR LF is stored as LF, and a # after a line end is text, not a comment.
TEST(VendorTableReader, QuotedFieldsMayHoldLineEnds) {
  const Loaded m(
      "00:00:01,\"Two\r\nlines\"\r\n"
      "00:00:02,\"Hash\n# inside\"\n"
      "00:00:03,Carriage\rreturn\r\n");
  EXPECT_EQ(m.map.find("00:00:01"), "Two\nlines");
  EXPECT_EQ(m.map.find("00:00:02"), "Hash\n# inside");
  EXPECT_EQ(m.map.find("00:00:03"), "Carriage\rreturn");
}

// One malformed row empties the whole map. A line of blanks is an error though an empty line is
// not. After a closing quote only the line end may follow.
TEST(VendorTableReader, AnyErrorLoadsNothing) {
  const std::string good = kComments + "00:11:32,Synology Incorporated\r\n";
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"three fields", "00:00:01,Acme, Inc.\r\n"},
      {"one field", "00:00:01\r\n"},
      {"blanks only", "   \r\n"},
      {"indented comment", " # not a comment\r\n"},
      {"quote inside a bare field", "00:00:01,Acme \"Best\" Corp\r\n"},
      {"text after a closing quote", "00:00:01,\"Acme\" Corp\r\n"},
      {"blank before an opening quote", "00:00:01, \"Acme, Inc.\"\r\n"},
      {"unclosed quote", "00:00:01,\"Acme, Inc.\r\n00:00:02,Other\r\n"},
      {"lone CR after a closing quote", "00:00:01,\"Acme\"\rx\r\n"},
      {"trailing comma", "00:00:01,Acme,\r\n"},
  };
  // The good part alone loads its one row, so the empty maps below come from the bad row.
  ASSERT_EQ(Loaded(good).map.size(), 1u);
  for (const auto& [what, row] : broken) {
    // The bad row sits after a good one and before another: nothing at all is kept.
    const Loaded m(good + row + "00:00:09,After\r\n");
    EXPECT_TRUE(m.map.empty()) << what;
  }
}

// These give an empty map just as a broken table does.
TEST(VendorTableReader, EmptyAndCommentOnlyTablesAreEmpty) {
  EXPECT_TRUE(Loaded("").map.empty());
  EXPECT_TRUE(Loaded(kComments).map.empty());
}

// lookup refuses locally administered addresses even when their prefix is a key, as 02:c0:8c is
// here.
TEST(VendorLookup, FromAGivenMap) {
  const Loaded m(kComments +
                 "00:11:32,Synology Incorporated\r\n"
                 "02:c0:8c,Local Bit Corp\r\n"
                 "AABBCC,Never Found\r\n");
  EXPECT_EQ(detail::lookup(m.map, "00-11-32-AA-BB-CC"), "Synology Incorporated");
  EXPECT_EQ(detail::lookup(m.map, "02:c0:8c:00:00:01"), "");  // locally administered
  // Stored as "aabbcc", a form the look-up never produces.
  EXPECT_EQ(detail::lookup(m.map, "aabbcc"), "");
  // The octet aa has the 0x02 bit set, so this address is refused as local whatever the key form.
  EXPECT_EQ(detail::lookup(m.map, "aa:bb:cc:dd:ee:ff"), "");
  EXPECT_EQ(detail::lookup(VendorMap{}, "00:11:32:00:00:00"), "");
}

// put on an existing key replaces the name without growing the map. put with an empty key stores
// nothing. find on a missing key gives an empty name. Keys and names live in vectors for the whole
// test.
TEST(VendorMapTable, GrowsReplacesAndMisses) {
  VendorMap m;
  EXPECT_EQ(m.find("00:00:00"), "");
  std::vector<std::string> keys, names;
  for (int i = 0; i < 300; ++i) {
    keys.push_back("k" + std::to_string(i));
    names.push_back("name " + std::to_string(i));
  }
  for (size_t i = 0; i < keys.size(); ++i) m.put(keys[i], names[i]);
  m.put(keys[7], "replaced");
  m.put("", "never stored");
  EXPECT_EQ(m.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i)
    EXPECT_EQ(m.find(keys[i]), i == 7 ? "replaced" : names[i]) << keys[i];
  EXPECT_EQ(m.find("k300"), "");
  EXPECT_FALSE(m.contains(""));
  EXPECT_TRUE(m.contains("k0"));
}

// Trims \v, \f and Unicode spaces such as U+3000, U+202F and U+00A0 at the ends only. A fullwidth
// comma and a stray byte stay.
TEST(TrimUnicodeSpace, BothEnds) {
  using detail::trimUnicodeSpace;
  EXPECT_EQ(trimUnicodeSpace(" \t\r\n\v\fx y\t "), "x y");
  EXPECT_EQ(trimUnicodeSpace("\xe3\x80\x80"
                             "Name\xe2\x80\xaf"),
            "Name");  // U+3000, U+202F
  EXPECT_EQ(trimUnicodeSpace("\xef\xbc\x8c"
                             "Name"),
            "\xef\xbc\x8c"
            "Name");                                    // full-width comma
  EXPECT_EQ(trimUnicodeSpace("Name\x80"), "Name\x80");  // a stray byte is kept
  EXPECT_EQ(trimUnicodeSpace("\xc2\xa0"), "");
}

// Only a well-formed sequence can be white space: each of these would decode to a space
// character if the decoder were lax, and must be kept as it is, at either end.
TEST(TrimUnicodeSpace, InvalidSequencesAreNotSpace) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"overlong U+0020", "\xc0\xa0"},
      {"overlong U+00A0", "\xe0\x82\xa0"},
      {"overlong U+3000", "\xf0\x83\x80\x80"},
      {"surrogate", "\xed\xa0\x80"},
      {"past U+10FFFF, low bits of U+2000", "\xf4\x92\x80\x80"},
      {"lead byte past F4", "\xf7\x80\x80\xa0"},
  };
  // Each sequence is tried at the start and at the end, with x on the other side.
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(detail::trimUnicodeSpace(bytes + "x"), bytes + "x") << name;
    EXPECT_EQ(detail::trimUnicodeSpace("x" + bytes), "x" + bytes) << name;
  }
  // Vendor trims by the same rule: the overlong form stays and blocks the look-up, while a real
  // U+00A0 is trimmed.
  EXPECT_EQ(Vendor("\xc0\xa0"
                   "00:1a:2b:3c:4d:5e"),
            "");
  EXPECT_NE(Vendor("\xc2\xa0"
                   "00:1a:2b:3c:4d:5e"),
            "");  // a real no-break space is trimmed
}

// ---- the embedded table ----

TEST(EmbeddedTable, HasTheGeneratedFormat) {
  // Rows must be a lower-case colon prefix, a comma, a non-empty name and a CR. Names holding a
  // comma or quote must be quoted, and no prefix may repeat.
  const std::string_view t = vendorPrefixTable();
  auto lines = core::split(t, '\n');
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(lines.back(), "");  // the last row ends with its line end
  lines.pop_back();
  ASSERT_GT(lines.size(), 9u + 30000u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_TRUE(core::startsWith(lines[i], "#")) << lines[i];
    EXPECT_FALSE(core::endsWith(lines[i], "\r")) << lines[i];
  }
  std::set<std::string_view> prefixes;
  size_t bad = 0;
  for (size_t i = 9; i < lines.size(); ++i) {
    const std::string_view l = lines[i];
    // A row like 00:00:01,X\r has eleven characters: prefix, comma at index 8, at least one name
    // character and the CR, hence size > 10. hexByte adds the digit check that extractOUI skips.
    const bool shaped = l.size() > 10 && core::endsWith(l, "\r") && l[8] == ',' &&
                        extractOUI(l.substr(0, 8)) == l.substr(0, 8) && hexByte(l[0], l[1]).valid &&
                        hexByte(l[3], l[4]).valid && hexByte(l[6], l[7]).valid &&
                        l.substr(0, 8) == core::toLower(l.substr(0, 8));
    // && stops at the first false test, so bad counts only misshapen rows, and only the first four
    // are reported.
    if (!shaped && ++bad < 5) ADD_FAILURE() << "row " << i << ": " << l;
    const std::string_view name = l.substr(9, l.size() - 10);
    const bool needsQuotes = name.find_first_of(",\"") != std::string_view::npos;
    if (needsQuotes && !(core::startsWith(name, "\"") && core::endsWith(name, "\"")))
      ADD_FAILURE() << "unquoted: " << l;
    EXPECT_TRUE(prefixes.insert(l.substr(0, 8)).second) << "duplicate " << l.substr(0, 8);
  }
  // Every row loads: nothing is dropped or merged by the reader.
  EXPECT_EQ(detail::parseVendorTable(t).size(), lines.size() - 9);
}

// Every notation extractOUI takes works, upper case too, and the prefix alone is enough.
// ff:ff:ff:ff:ff:ff gets nothing because 0xff has the local bit.
TEST(Vendor, EmbeddedTableInEveryNotation) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"00:11:32:12:34:56", "Synology Incorporated"},
      {"00-11-32-12-34-56", "Synology Incorporated"},
      {"001132123456", "Synology Incorporated"},
      {"00:11:32", "Synology Incorporated"},
      {"3C-5A-B4-00-00-01", "Google, Inc."},
      {"3c:5a:b4:00:00:01", "Google, Inc."},
      {"00:1e:fc:00:00:00", "JSC \"MASSA-K\""},
      {"dc:a6:32:01:02:03", "Raspberry Pi Trading Ltd"},
      {"02:c0:8c:00:00:01", ""},  // the table has 02:c0:8c, but the address is local
      {"aa:00:04:00:00:01", ""},  // likewise
      {"0:11:32:12:34:56", ""},
      {"", ""},
      {" \t ", ""},
      {"ff:ff:ff:ff:ff:ff", ""},
  };
  for (const auto& [mac, want] : cases) EXPECT_EQ(Vendor(mac), want) << mac;
  // Only the first three octets count.
  EXPECT_EQ(Vendor("00:11:32:12:34:56"), Vendor("00-11-32-AB-CD-EF"));
}

// Each case runs in a process of its own, so this is the process's first look-up.
TEST(Vendor, ConcurrentFirstLookupsShareOneLoad) {
  // Each thread writes its own slot of got, which is sized before any thread starts, so nothing is
  // shared or reallocated. All threads are joined before any result is read.
  std::vector<std::string> got(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] { got[i] = Vendor("00:11:32:00:00:00"); });
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, "Synology Incorporated");
}

}  // namespace
}  // namespace pelloran::lanscan::oui
