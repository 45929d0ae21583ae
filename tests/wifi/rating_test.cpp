/*
 * Checks Rate, the verdict for one Wi-Fi sample, along with the per-factor raters and tier tables
 * it is built from. Signal, router latency and packet loss are each rated on their own, and the
 * sample gets the lowest of those tiers. The detail text names the weakest factor, and on a tie
 * signal is named before latency, and latency before loss. A signal reading of 0 dBm counts as not
 * measured, and a router counts as answering only when it has an address and a ping above 0.
 */
#include <gtest/gtest.h>

#include "wifi/wifi.h"

namespace pelloran::wifi {
namespace {

// Builds a connected sample from the four readings the verdict uses and leaves every other field
// as Sample's default.
Sample connected(std::int64_t rssi, std::string gw, std::int64_t ping, std::int64_t loss) {
  Sample s;
  s.Connected = true;
  s.RSSIdBm = rssi;
  s.GatewayIP = std::move(gw);
  s.GatewayPingMs = ping;
  s.GatewayLossPct = loss;
  return s;
}

// Worked example from the table: -60 dBm, 10 ms and 0% rate Good, Good and Excellent. Signal and
// latency tie at Good, so the detail talks about the signal.
TEST(Rate, VerdictTable) {
  const std::string excellent = "Excellent \u2014 you're in a great spot";
  const std::string good = "Good \u2014 fine for video calls and streaming";
  const std::string usable = "Usable, but you may notice buffering";
  const std::string poor = "Poor \u2014 try moving closer to your router";
  struct Case {
    const char* name;
    Sample s;
    std::int64_t tier;
    std::string headline;
    std::string detail;
    std::int64_t bars;
  };
  // Every reading here would rate Excellent, so the row shows that Connected being false on its
  // own forces the verdict and 0 bars.
  Sample notConnected = connected(-40, "10.0.0.1", 2, 0);
  notConnected.Connected = false;
  // When the signal is not measured, the headline stays "Couldn't read…" but the tier still comes
  // from the router. With 3 ms and 0% loss that gives Excellent and 4 bars, and with 8 ms and 5%
  // loss it gives Usable.
  const Case cases[] = {
      {"not connected, whatever else", notConnected, TierPoor, "Not connected to Wi-Fi",
       "You're on a wired connection or no Wi-Fi adapter is available.", 0},
      {"signal not measured, no gateway", connected(0, "", 0, 0), TierPoor,
       "Couldn't read the signal strength",
       "Wi-Fi is connected, but the adapter didn't report a signal level, and the router didn't "
       "answer. The next reading may have them.",
       1},
      {"signal not measured, gateway silent", connected(0, "10.0.0.1", 0, 100), TierPoor,
       "Couldn't read the signal strength",
       "Wi-Fi is connected, but the adapter didn't report a signal level, and the router didn't "
       "answer. The next reading may have them.",
       1},
      {"signal not measured, quick router", connected(0, "10.0.0.1", 3, 0), TierExcellent,
       "Couldn't read the signal strength",
       "Wi-Fi is connected, but the adapter didn't report a signal level. The router responds "
       "in 3 ms with 0% packet loss.",
       4},
      {"signal not measured, lossy router", connected(0, "10.0.0.1", 8, 5), TierUsable,
       "Couldn't read the signal strength",
       "Wi-Fi is connected, but the adapter didn't report a signal level. The router responds "
       "in 8 ms with 5% packet loss.",
       2},
      {"excellent with gateway", connected(-45, "10.0.0.1", 3, 0), TierExcellent, excellent,
       "Signal is strong (-45 dBm), router responds in 3 ms, no packet loss.", 4},
      {"gateway without reply ignores loss", connected(-45, "10.0.0.1", 0, 100), TierExcellent,
       excellent, "Signal is strong (-45 dBm). Your Wi-Fi link is in great shape.", 4},
      {"latency weakest", connected(-60, "10.0.0.1", 20, 0), TierUsable, usable,
       "Router takes 20 ms to respond \u2014 your Wi-Fi link is slow or congested.", 2},
      {"signal and latency tie: signal wins", connected(-60, "10.0.0.1", 10, 0), TierGood, good,
       "Signal is solid (-60 dBm). Walking closer to your router may help.", 3},
      {"three-way tie: signal wins", connected(-80, "10.0.0.1", 60, 50), TierPoor, poor,
       "Signal is weak (-80 dBm). Walking closer to your router may help.", 1},
      {"loss weakest", connected(-45, "10.0.0.1", 3, 100), TierPoor, poor,
       "100% of probes to the router are being lost \u2014 packets are dropping over the air.", 1},
      {"latency and loss tie: latency wins", connected(-45, "10.0.0.1", 20, 5), TierUsable, usable,
       "Router takes 20 ms to respond \u2014 your Wi-Fi link is slow or congested.", 2},
      {"moderate signal without gateway", connected(-70, "", 0, 0), TierUsable, usable,
       "Signal is moderate (-70 dBm). Walking closer to your router may help.", 2},
      {"ping without address is no answer", connected(-70, "", 3, 0), TierUsable, usable,
       "Signal is moderate (-70 dBm). Walking closer to your router may help.", 2},
  };
  // Each expectation carries the row name, so a failure points straight at the case that broke.
  for (const auto& c : cases) {
    const Rating r = Rate(c.s);
    EXPECT_EQ(r.Tier, c.tier) << c.name;
    EXPECT_EQ(r.Headline, c.headline) << c.name;
    EXPECT_EQ(r.Detail, c.detail) << c.name;
    EXPECT_EQ(r.Bars, c.bars) << c.name;
  }
}

// Whatever the router did, a signal that was not measured is neither rated nor shown as a figure.
TEST(Rate, UnmeasuredSignalIsNeverRatedOrShownInDbm) {
  // Sweeps 2 × 5 × 3 = 30 combinations, including ping values on both sides of every latency
  // boundary.
  for (const char* gw : {"", "10.0.0.1"})
    for (std::int64_t ping : {0, 1, 7, 30, 200})
      for (std::int64_t loss : {0, 2, 50}) {
        SCOPED_TRACE(::testing::Message() << gw << " " << ping << " ms " << loss << "%");
        const Rating r = Rate(connected(0, gw, ping, loss));
        EXPECT_EQ(r.Detail.find("dBm"), std::string::npos) << r.Detail;
        EXPECT_EQ(r.Headline, "Couldn't read the signal strength");
        // An empty address with a ping, or an address with ping 0, counts as no answer, and loss
        // is then ignored.
        const bool answered = *gw != '\0' && ping > 0;
        EXPECT_EQ(r.Tier, answered ? minTier({ratePing(ping), rateLoss(loss)}) : TierPoor);
        // A Poor tier still shows one bar, and only a disconnected sample shows zero.
        EXPECT_EQ(r.Bars, r.Tier + 1);
      }
}

// The inputs come in pairs that straddle each edge, for example -50 rates Excellent while -51
// rates Good, and 49 ms rates Usable while 50 ms rates Poor. A ping of 0 rates Poor because it
// means no reply, while a loss of 0 rates Excellent.
TEST(Rate, FactorBoundaries) {
  struct Case {
    std::int64_t (*fn)(std::int64_t);
    std::int64_t in, want;
  };
  const Case cases[] = {
      {rateRSSI, 0, TierPoor},      {rateRSSI, -50, TierExcellent}, {rateRSSI, -51, TierGood},
      {rateRSSI, -65, TierGood},    {rateRSSI, -66, TierUsable},    {rateRSSI, -75, TierUsable},
      {rateRSSI, -76, TierPoor},    {ratePing, 0, TierPoor},        {ratePing, 1, TierExcellent},
      {ratePing, 4, TierExcellent}, {ratePing, 5, TierGood},        {ratePing, 14, TierGood},
      {ratePing, 15, TierUsable},   {ratePing, 49, TierUsable},     {ratePing, 50, TierPoor},
      {rateLoss, 0, TierExcellent}, {rateLoss, 1, TierGood},        {rateLoss, 2, TierGood},
      {rateLoss, 3, TierUsable},    {rateLoss, 10, TierUsable},     {rateLoss, 11, TierPoor},
      {rateLoss, 33, TierPoor},     {rateLoss, 66, TierPoor},       {rateLoss, 100, TierPoor},
  };
  for (const auto& c : cases) EXPECT_EQ(c.fn(c.in), c.want) << c.in;
}

// Tier numbers outside the table, such as 7, -1 or 9, get Poor's headline and its single bar
// instead of failing.
TEST(Rate, TierTablesFallBackToPoor) {
  EXPECT_EQ(headlineFor(7), headlineFor(TierPoor));
  EXPECT_EQ(headlineFor(-1), headlineFor(TierPoor));
  EXPECT_EQ(barsFor(9), 1);
  EXPECT_EQ(signalAdjective(TierExcellent), "weak");
  EXPECT_EQ(signalAdjective(TierGood), "solid");
  // An empty list gives the top tier, because it is the starting value that every real factor can
  // only lower.
  EXPECT_EQ(minTier({}), TierExcellent);
  EXPECT_EQ(minTier({TierGood, TierUsable, TierExcellent}), TierUsable);
}

}  // namespace
}  // namespace pelloran::wifi
