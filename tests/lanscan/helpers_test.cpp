// Address filter, MAC normalisation and the own-address set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lanscan/helpers.h"

namespace pelloran::lanscan {
namespace {

// Characters that show nothing or steer direction are removed wherever they stand. Letters, CJK
// and emoji pass unchanged. Blanks such as U+00A0, U+3000 and U+2800 are trimmed only at the ends,
// so the inner U+2009 survives. Malformed UTF-8 goes byte by byte without eating the next valid
// character, as in the cut-short lead before nas.
TEST(CleanHostText, DropsControlFormatInvisibleAndInvalidAndTrimsBlanks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nas", "nas"},
      {"caf\u00e9-\u65e5\u672c-\U0001F600", "caf\u00e9-\u65e5\u672c-\U0001F600"},
      {"a\x01\tb\nc\x1f\x7f", "abc"},              // C0 and DEL
      {"a\u0080b\u009fc\u0085", "abc"},            // C1
      {"\u202Egnp.exe", "gnp.exe"},                // right-to-left override
      {"a\u202Ab\u202Bc\u202Cd\u202De", "abcde"},  // embeddings, pop
      {"a\u2066b\u2067c\u2068d\u2069e", "abcde"},  // isolates
      {"a\u200Eb\u200Fc\u061Cd", "abcd"},          // marks
      {"a\u200Bb\u200Cc\u200Dd\u2060e", "abcde"},  // zero-width space, joiners
      {"a\u00ADb\u034Fc\uFEFFd\u180Ee", "abcde"},  // soft hyphen, CGJ, BOM, MVS
      {"a\uFE0Fb\U000E0041c\U000E0100d", "abcd"},  // variation selectors, tags
      {"a\u2028b\u2029c\u2062d\u3164e", "abcde"},  // line ends, invisible times, filler
      {"\u00A0 \u3000tv\u2009lounge\u202F \u200B", "tv\u2009lounge"},  // blanks trimmed
      {"\u00A0\u200B\u2800", ""},
      {"\xffnas\xfe", "nas"},                      // bytes that start nothing
      {"a\xc0\xaf"
       "b\xe0\x80\xaf"
       "c",
       "abc"},  // overlong forms
      {"a\xed\xa0\x80"
       "b",
       "ab"},  // a surrogate
      {"a\xf4\x90\x80\x80"
       "b",
       "ab"},                  // beyond U+10FFFF
      {"nas\xe2\x80", "nas"},  // cut short at the end
      {"\xe2\x80nas", "nas"},  // cut short, then a new character
      {"", ""},
  };
  // Some inputs are split into adjacent literals because a \x escape would otherwise read a
  // following b or c as one more hex digit.
  for (const auto& [in, want] : cases) EXPECT_EQ(cleanHostText(in), want) << in;
}

// Unlike the address parsers, this check is loose. Invisibles, blanks anywhere, combining marks
// and malformed bytes are ignored. Fullwidth, mathematical and segmented digits and lookalike dots
// read as ASCII, and dots at the ends and leading zeros are allowed. What remains must be exactly
// four decimal parts of at most 255; superscript or Arabic-Indic digits make it false.
TEST(LooksLikeIPv4, AnAddressOnceInvisiblesAndBlanksGoAndLookalikesReadAsASCII) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"192.168.1.1", true},
      {"192.168.1.1.", true},
      {"0.0.0.0", true},
      {"010.1.1.1", true},
      {"192.168.001.001", true},
      {"192.168.1.1..", true},  // dots at the ends
      {".192.168.1.1", true},
      {"192.168.1.1 ", true},  // blanks anywhere
      {"192 .168. 1.1", true},
      {"\t192.168.1.1", true},
      {"192.168.1.1\u00A0", true},
      {"\u3000192.168.1.1\u205F", true},
      {"192.168.1.1\u2800", true},
      {"192.168.1.1\u200B", true},  // invisible, or no character at all
      {"1\u200D92.168.1.1", true},
      {"\uFEFF192.168.1.1", true},
      {"192.168.1.1\u00AD", true},
      {"192.168.1.1\U000E0001", true},
      {"192.168.1.1\xff", true},
      {"192.168.1.1\u0323", true},  // combining marks
      {"1\u20E3.1.1.1", true},
      {"\uFF11\uFF19\uFF12\uFF0E\uFF11\uFF16\uFF18\uFF0E\uFF11\uFF0E\uFF11", true},  // fullwidth
      {"192\u3002" "168\uFF61" "1\u2024" "1", true},  // lookalike dots
      {"192\u00B7" "168\u30FB" "1\uFE52" "1", true},
      {"\U0001D7F7\U0001D7FF\U0001D7F8.168.1.1", true},  // mathematical digits
      {"\U0001FBF1.1.1.1", true},                        // segmented digit
      {"", false},
      {".", false},
      {"\u200B", false},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1..3.4", false},
      {"10.0.0.256", false},  // no address
      {"a.1.1.1", false},
      {"1.2.3.4-x", false},
      {"192.168.1.1-nas", false},  // an address inside a longer name
      {"printer-192", false},
      {"192.168.1.1:80", false},
      {"::ffff:1.2.3.4", false},
      {"192.168.1.1\u00B2", false},  // superscript two
      {"\u0661.1.1.1", false},       // Arabic-Indic one
      {"nas", false},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(looksLikeIPv4(name), want) << name;
}

TEST(IsUserVisibleIP, Table) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"192.168.1.1", true},
      {"10.1.255.1", true},
      {"169.253.0.1", true},
      {"0.1.2.3", true},  // nothing else is filtered
      {"192.168.1.0", true},
      {"223.255.255.254", true},
      {"::ffff:192.168.1.7", true},
      {"0:0:0:0:0:ffff:c0a8:107", true},
      {"::FFFF:10.0.0.1", true},
      {"127.0.0.1", false},
      {"127.255.0.9", false},
      {"169.254.10.20", false},
      {"224.0.0.251", false},
      {"239.255.255.250", false},
      {"255.255.255.255", false},
      {"10.1.2.255", false},
      {"10.0.1.255", false},  // a host address in a large network goes too
      {"::ffff:127.0.0.1", false},
      {"::ffff:10.0.0.255", false},
      {"010.1.2.3", false},  // leading zero
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"256.1.1.1", false},
      {"1.2.3.-4", false},
      {"1.2.3.4 ", false},
      {"", false},
      {"fe80::1", false},
      {"::1", false},
      {"::ffff:1.2.3.4%eth0", false},
      {"::ffff:01.2.3.4", false},
      {"1::ffff:1.2.3.4", false},  // not mapped
      {":::ffff:1.2.3.4", false},
      {"::ffff:1.2.3.4:5", false},
      {"host.local", false},
  };
  for (const auto& [ip, want] : cases) EXPECT_EQ(isUserVisibleIP(ip), want) << ip;
}

// The mapped tail may be dotted or two hex groups. Five zero groups, ffff and the tail fill the
// eight groups. A sixth zero makes nine and fails, as does a five-digit group or a :: after a full
// set.
TEST(ParseIPv4, ReducesMappedAddresses) {
  EXPECT_EQ(parseIPv4("::ffff:c0a8:0107"), (IPv4Octets{192, 168, 1, 7}));
  EXPECT_EQ(parseIPv4("0::ffff:1.2.3.4"), (IPv4Octets{1, 2, 3, 4}));
  EXPECT_EQ(parseIPv4("0:0:0:0:0:ffff:1.2.3.4"), (IPv4Octets{1, 2, 3, 4}));
  EXPECT_EQ(parseIPv4("0:0:0:0:0:0:ffff:1.2.3.4"), std::nullopt);  // too many groups
  EXPECT_EQ(parseIPv4("::ffff:12345:1"), std::nullopt);
  EXPECT_EQ(parseIPv4("0:0:0:0:0:ffff:0102:0304::"), std::nullopt);
  EXPECT_EQ(dottedDecimal({10, 0, 255, 1}), "10.0.255.1");
}

// Padding happens only with exactly six colon pieces: 0:1a:B:3c:4d:5 becomes 00:1a:0b:3c:4d:05,
// and a three-digit piece stays whole.
TEST(NormaliseMAC, Table) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"00:1A:2B:3C:4D:5E", "00:1a:2b:3c:4d:5e"},
      {"a:b:c:d:e:f", "0a:0b:0c:0d:0e:0f"},
      {"0:1a:B:3c:4d:5", "00:1a:0b:3c:4d:05"},
      {"::1a:2b:3c:4d", "::1a:2b:3c:4d"},  // empty pieces stay
      {"abc:1:2:3:4:5", "abc:01:02:03:04:05"},
      {"A:B:C", "a:b:c"},  // not six pieces: only lower-cased
      {"AA-BB-CC-DD-EE-FF", "aa-bb-cc-dd-ee-ff"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(normaliseMAC(in), want) << in;
}

// 0:1a:2b:3c:4d:5e0 has the seventeen characters of a valid MAC, so the width of each piece
// decides, not the length.
TEST(IsColonMAC, SixTwoDigitOctets) {
  EXPECT_TRUE(isColonMAC("00:1a:2b:3c:4d:5e"));
  EXPECT_TRUE(isColonMAC("00:1A:2B:3C:4D:5E"));
  for (const char* bad : {"00:1a:2b:3c:4d", "00-1a-2b-3c-4d-5e", "00:1a:2b:3c:4d:5g",
                          "00:1a:2b:3c:4d:5e:", "0:1a:2b:3c:4d:5e0", ""})
    EXPECT_FALSE(isColonMAC(bad)) << bad;
}

// Four bytes give IPv4 text; sixteen give text only in the ::ffff: mapped form. Loopback in either
// form, other IPv6 and the three-byte entry are left out. The std::set orders the result as text.
TEST(OwnAddresses, IPv4AndMappedWithoutLoopback) {
  const std::vector<RawAddress> addrs = {
      {192, 168, 1, 23},
      {127, 0, 0, 1},
      {10, 0, 0, 7},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 172, 16, 0, 9},  // mapped
      {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},     // link-local IPv6
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},           // ::1
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 2},   // mapped loopback
      {1, 2, 3},                                                  // malformed
  };
  EXPECT_EQ(ownAddresses(addrs), (std::set<std::string>{"10.0.0.7", "172.16.0.9", "192.168.1.23"}));
  EXPECT_TRUE(ownAddresses({}).empty());
}

}  // namespace
}  // namespace pelloran::lanscan
