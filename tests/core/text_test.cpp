#include "core/text.h"

#include <gtest/gtest.h>

namespace pelloran::core {
namespace {

TEST(Text, FieldsSplitsAtBlankRunsIncludingCR) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(fields("  0.0.0.0   0.0.0.0\t192.168.1.1 \r"), (V{"0.0.0.0", "0.0.0.0", "192.168.1.1"}));
  EXPECT_EQ(fields(""), V{});
  EXPECT_EQ(fields(" \r\n\t"), V{});
}

TEST(Text, SplitKeepsEmptyParts) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(split("1..3.4", '.'), (V{"1", "", "3", "4"}));
  EXPECT_EQ(split("", '.'), V{""});
  EXPECT_EQ(split("a.", '.'), (V{"a", ""}));
}

TEST(Text, ParseIntIsStrict) {
  struct Case {
    const char* in;
    std::optional<std::int64_t> want;
  };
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

TEST(Text, TrimLowerAndAffixes) {
  EXPECT_EQ(trim(" \tHello\r\n"), "Hello");
  EXPECT_EQ(toLower("AbC-9"), "abc-9");
  EXPECT_TRUE(startsWith("connection refused", "conn"));
  EXPECT_TRUE(endsWith("file.cpp", ".cpp"));
  EXPECT_FALSE(endsWith("a", "abc"));
  EXPECT_TRUE(contains("dial tcp: connection refused", "connection refused"));
}

}  // namespace
}  // namespace pelloran::core
