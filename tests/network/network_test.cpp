/*
 * Pins the text that users see for rates, plain numbers and the friendly verdicts on download
 * speed and latency, using fixed inputs with no network. Each table puts values just on either
 * side of a threshold, so a rounding rule or a band edge that moves by one unit fails a named
 * case.
 */
#include "network/network.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace pelloran::network {
namespace {

TEST(FormatMbps, PicksTheFormOnTheUnroundedValue) {
  const struct {
    std::uint64_t bps;
    const char* text;
  } cases[] = {
      {0, "0.00 Mbps"},
      {100, "0.00 Mbps"},
      {1000, "0.01 Mbps"},
      {62500, "0.50 Mbps"},
      {124999, "1.00 Mbps"},  // carried into the whole part, still two decimals
      {125000, "1.0 Mbps"},
      {156250, "1.3 Mbps"},  // 1.25: the half rounds up, not to even
      {1249999, "10.0 Mbps"},
      {1250000, "10 Mbps"},
      {13062500, "105 Mbps"},  // 104.5 rounds up
      {UINT64_MAX, "147573952589676 Mbps"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatMbps(c.bps), c.text) << c.bps;
}

// Halves round away from zero, so -1.25 becomes -1.3 and not -1.2. 1.25 is exact in binary, which
// makes it a true half case.
TEST(FormatFloat, RoundsHalvesUpAndPadsTheFraction) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {-1.25, 1, "-1.3"}, {1.25, 1, "1.3"}, {0.05, 2, "0.05"},     {0.999, 2, "1.00"},
      {9.96, 1, "10.0"},  {0, 2, "0.00"},   {3.14159, 3, "3.142"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatFloat(c.v, c.decimals), c.text) << c.v;
}

TEST(FormatInt, PlainDigits) {
  EXPECT_EQ(formatInt(0), "0");
  EXPECT_EQ(formatInt(7), "7");
  EXPECT_EQ(formatInt(1000000), "1000000");
  EXPECT_EQ(formatInt(UINT64_MAX), "18446744073709551615");
}

// Each threshold is a rate in bytes per second and belongs to the faster band: 25000000 (200 Mbps)
// is Excellent while 24999999 is Fast. The lower edges are 80, 30, 10 and 3 Mbps.
TEST(FriendlyDownload, BandsAreClosedBelow) {
  const std::string excellent = "Excellent — well above what most household activities need.";
  const std::string fast = "Fast — comfortable for HD video calls and 4K streaming.";
  const std::string reasonable = "Reasonable — fine for HD video calls and most streaming.";
  const std::string modest = "Modest — video calls work; 4K streaming may buffer.";
  const std::string slow = "Slow — fine for browsing and SD video, but video calls will struggle.";
  const std::string verySlow =
      "Very slow — basic browsing only; video calls will not work reliably.";
  const struct {
    std::uint64_t bps;
    const std::string& text;
  } cases[] = {
      {25000000, excellent}, {24999999, fast},   {10000000, fast},  {9999999, reasonable},
      {3750000, reasonable}, {3749999, modest},  {1250000, modest}, {1249999, slow},
      {375000, slow},        {374999, verySlow}, {0, verySlow},
  };
  for (const auto& c : cases) EXPECT_EQ(FriendlyDownload(c.bps), c.text) << c.bps;
}

// Zero and negative values mean no measurement. A value exactly on an edge falls into the slower
// band: 30 ms is Good, not Excellent, and 120 ms is Noticeable lag.
TEST(FriendlyLatency, BandsAreOpenAbove) {
  const struct {
    double ms;
    const char* text;
  } cases[] = {
      {0, "Couldn't measure latency."},
      {-3, "Couldn't measure latency."},
      {0.1, "Excellent — video calls and games feel instant."},
      {29.99, "Excellent — video calls and games feel instant."},
      {30, "Good — video calls feel snappy."},
      {60, "Workable — video calls have a slight delay."},
      {119.9, "Workable — video calls have a slight delay."},
      {120, "Noticeable lag — video calls feel awkward."},
      {250, "High latency — video calls and online games will feel laggy."},
  };
  for (const auto& c : cases) EXPECT_EQ(FriendlyLatency(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace pelloran::network
