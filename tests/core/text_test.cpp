/*
 * Checks the text helpers against fixed tables. They split text into blank-separated fields or at
 * one separator, parse integers strictly, and parse IPv4 with and without leading zeros. They also
 * parse IPv6 with its canonical written form and a link-local test, and trim, lower-case and test
 * affixes.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace pelloran::core {
namespace {

TEST(Text, FieldsSplitsAtBlankRunsIncludingCR) {
  using V = std::vector<std::string_view>;
  // Runs of space, tab, CR and LF count as one break, and blanks at either end make no empty
  // field.
  EXPECT_EQ(fields("  0.0.0.0   0.0.0.0\t192.168.1.1 \r"), (V{"0.0.0.0", "0.0.0.0", "192.168.1.1"}));
  EXPECT_EQ(fields(""), V{});
  EXPECT_EQ(fields(" \r\n\t"), V{});
}

TEST(Text, SplitKeepsEmptyParts) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split("1..3.4", '.'), (V{"1", "", "3", "4"}));
  // Unlike fields, split never returns an empty vector: an empty input is one empty part.
  EXPECT_EQ(split("", '.'), V{""});
  EXPECT_EQ(split("a.", '.'), (V{"a", ""}));
}

TEST(Text, ParseIntIsStrict) {
  struct Case {
    const char* in;
    std::optional<std::int64_t> want;
  };
  // Leading zeros read as decimal, not octal, and a sign needs digits after it. One past INT64_MAX
  // is refused rather than wrapped. A blank, a letter or a decimal point makes the whole text
  // fail.
  const Case cases[] = {
      {"0", 0},
      {"010", 10},
      {"+7", 7},
      {"-7", -7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"1a", std::nullopt},
      {" 1", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInt(c.in), c.want) << c.in;
}

TEST(Text, ParseIPv4) {
  using O = IPv4Octets;
  const std::optional<O> none;
  struct Case {
    std::string_view in;
    // strict is the result with leading zeros refused, zerosAllowed the result with
    // LeadingZeros::Allowed; none means refused in that mode.
    std::optional<O> strict, zerosAllowed;
  };
  // Allowing leading zeros still caps each octet at 255, so "0256" fails. Both modes need exactly
  // four all-digit parts with nothing around them. A NUL inside the view, a prefix length, a port,
  // a hex part or a shortened form is refused.
  const Case cases[] = {
      {"192.168.1.1", O{192, 168, 1, 1}, O{192, 168, 1, 1}},
      {"0.0.0.0", O{0, 0, 0, 0}, O{0, 0, 0, 0}},
      {"255.255.255.255", O{255, 255, 255, 255}, O{255, 255, 255, 255}},
      {"10.0.0.10", O{10, 0, 0, 10}, O{10, 0, 0, 10}},
      // Leading zeros: inet_aton reads "010" as 8; people read 10.
      {"010.000.000.001", none, O{10, 0, 0, 1}},
      {"192.168.001.001", none, O{192, 168, 1, 1}},
      {"0.0.0.00", none, O{0, 0, 0, 0}},
      {"192.168.1.0001", none, O{192, 168, 1, 1}},
      {"0256.1.1.1", none, none},
      {"256.1.1.1", none, none},
      {"1.2.3.256", none, none},
      {"1000.1.1.1", none, none},
      {"99999999999.1.1.1", none, none},
      {"", none, none},
      {"...", none, none},
      {"1..3.4", none, none},
      {".1.2.3", none, none},
      {"1.2.3.", none, none},
      {"1.2.3.4.", none, none},
      {"1.2.3", none, none},
      {"1.2.3.4.5", none, none},
      {"1", none, none},
      {"+1.2.3.4", none, none},
      {"1.2.3.-4", none, none},
      {"1.2.3.+0", none, none},
      {" 1.2.3.4", none, none},
      {"1.2.3.4 ", none, none},
      {"1. 2.3.4", none, none},
      {"1.2.3.4\n", none, none},
      {"1.2.3.4\t", none, none},
      {std::string_view("1.2.3.4\0", 8), none, none},
      {"0x7f.0.0.1", none, none},
      {"127.1", none, none},
      {"2130706433", none, none},
      {"1.2.3.4/24", none, none},
      {"1.2.3.4:53", none, none},
      {"::ffff:1.2.3.4", none, none},
      {"\uff11.2.3.4", none, none},
      {"a.b.c.d", none, none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseIPv4(c.in), c.strict) << c.in;
    EXPECT_EQ(parseIPv4(c.in, LeadingZeros::Allowed), c.zerosAllowed) << c.in;
  }
}

TEST(Text, ParseIPv6AsInetPtonReadsIt) {
  // Each checked against glibc 2.36's inet_pton(AF_INET6, ...): read, with the text it is written
  // back as, or refused.
  const struct {
    std::string_view in;
    // nullopt means refused. Otherwise it is the canonical text: lower case, no leading zeros, the
    // longest zero run shortened to "::" (the first if two tie), a lone zero group kept, and an
    // IPv4 tail written as two hex groups.
    std::optional<std::string> written;
  } cases[] = {
      {"::1", "::1"},
      {"::", "::"},
      {"fd82::1", "fd82::1"},
      {"FE80::0001", "fe80::1"},
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},  // the first of two equal runs
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // a single zero group stays
      {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
      {"1::", "1::"},
      {"1:0:0:0:0:0:0:0", "1::"},
      {"::ffff:10.0.0.1", "::ffff:a00:1"},
      {"::10.0.0.1", "::a00:1"},
      {"1:2:3:4:5:6:1.2.3.4", "1:2:3:4:5:6:102:304"},
      {"1:2", std::nullopt},
      {"1:2:3", std::nullopt},
      {"ab:cd", std::nullopt},
      {"1:2:3:4:5:6:7", std::nullopt},
      {"1:2:3:4:5:6:7:8:9", std::nullopt},
      {"1::2::3", std::nullopt},
      {"1:::2", std::nullopt},
      {":1::2", std::nullopt},
      {"1::2:", std::nullopt},
      {":", std::nullopt},
      {"", std::nullopt},
      {"1:2:3:4::5:6:7:8", std::nullopt},  // "::" standing for no group
      {"12345::1", std::nullopt},
      {"g::1", std::nullopt},
      {"::1%eth0", std::nullopt},
      {" ::1", std::nullopt},
      {"::1 ", std::nullopt},
      {"::ffff:010.0.0.1", std::nullopt},
      {"::ffff:1.2.3", std::nullopt},
      {"::1.2.3.4:1", std::nullopt},
      {"1:2:3:4:5:6:7:1.2.3.4", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"[::1]", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parseIPv6(c.in);
    // The ASSERT ends the test on a mismatch, so *got below is only read when a value was both
    // expected and parsed.
    ASSERT_EQ(got.has_value(), c.written.has_value()) << c.in;
    if (!got) continue;
    EXPECT_EQ(ipv6Text(*got), *c.written) << c.in;
    // The written form must parse back to the same address, so ipv6Text and parseIPv6 stay inverse
    // on every accepted case.
    EXPECT_EQ(parseIPv6(ipv6Text(*got)), got) << c.in;
  }
  // Link-local is fe80::/10: fe80 through febf match, fec0 lies just past the range and fd82 is
  // unique-local.
  EXPECT_TRUE(isLinkLocalIPv6(*parseIPv6("fe80::1")));
  EXPECT_TRUE(isLinkLocalIPv6(*parseIPv6("febf::1")));
  EXPECT_FALSE(isLinkLocalIPv6(*parseIPv6("fec0::1")));
  EXPECT_FALSE(isLinkLocalIPv6(*parseIPv6("fd82::1")));
}

TEST(Text, TrimLowerAndAffixes) {
  EXPECT_EQ(trim(" \tHello\r\n"), "Hello");
  EXPECT_EQ(toLower("AbC-9"), "abc-9");
  EXPECT_TRUE(startsWith("connection refused", "conn"));
  EXPECT_TRUE(endsWith("file.cpp", ".cpp"));
  // A suffix longer than the text gives false.
  EXPECT_FALSE(endsWith("a", "abc"));
  EXPECT_TRUE(contains("dial tcp: connection refused", "connection refused"));
}

}  // namespace
}  // namespace pelloran::core
