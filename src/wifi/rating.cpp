
/*
 * Turns a Sample into a Rating: a tier, a headline, a detail sentence and a bar count. rateRSSI,
 * ratePing and rateLoss each grade one measure, and minTier keeps the weakest, so one bad measure
 * sets the tier. The router's answers are counted only when it has an IP and a non-zero ping time.
 * detailFor then names the measure behind the verdict. A sample with no signal reading goes to
 * rateUnreadSignal instead, and a disconnected one gets a fixed verdict with no bars.
 */
#include "core/text.h"
#include "wifi/wifi.h"

namespace pelloran::wifi {
namespace {

constexpr const char* kNotConnectedHeadline = "Not connected to Wi-Fi";
constexpr const char* kNotConnectedDetail =
    "You're on a wired connection or no Wi-Fi adapter is available.";
constexpr const char* kExcellentWithGateway =
    "Signal is strong (%lld dBm), router responds in %lld ms, no packet loss.";
constexpr const char* kExcellentNoGateway =
    "Signal is strong (%lld dBm). Your Wi-Fi link is in great shape.";
constexpr const char* kSignalSentence =
    "Signal is %s (%lld dBm). Walking closer to your router may help.";
constexpr const char* kLatencySentence =
    "Router takes %lld ms to respond \u2014 your Wi-Fi link is slow or congested.";
constexpr const char* kLossSentence =
    "%lld%% of probes to the router are being lost \u2014 packets are dropping over the air.";
// A connected link whose adapter reported no signal level: nothing to rate the signal by.
constexpr const char* kSignalUnreadHeadline = "Couldn't read the signal strength";
constexpr const char* kSignalUnreadWithGateway =
    "Wi-Fi is connected, but the adapter didn't report a signal level. The router responds in "
    "%lld ms with %lld%% packet loss.";
constexpr const char* kSignalUnreadNoGateway =
    "Wi-Fi is connected, but the adapter didn't report a signal level, and the router didn't "
    "answer. The next reading may have them.";

using core::format;

// Widens for the %lld conversions in the format strings.
long long ll(std::int64_t v) { return static_cast<long long>(v); }

// The signal is left out: only the router's answers can be rated, and without them nothing is.
Rating rateUnreadSignal(const Sample& s, bool gatewayAnswered) {
  // One bar even here, unlike the not-connected verdict's zero.
  if (!gatewayAnswered)
    return {TierPoor, kSignalUnreadHeadline, kSignalUnreadNoGateway, barsFor(TierPoor)};
  // Example: 8 ms (Good) with 0% loss (Excellent) gives Good.
  const std::int64_t tier = minTier({ratePing(s.GatewayPingMs), rateLoss(s.GatewayLossPct)});
  return {tier, kSignalUnreadHeadline,
          format(kSignalUnreadWithGateway, ll(s.GatewayPingMs), ll(s.GatewayLossPct)),
          barsFor(tier)};
}

}  // namespace

Rating Rate(Sample s) {
  if (!s.Connected) return {TierPoor, kNotConnectedHeadline, kNotConnectedDetail, 0};
  // A router that answered nothing has a ping of 0, so full loss counts as not answered and its
  // loss figure is not rated.
  const bool answered = !s.GatewayIP.empty() && s.GatewayPingMs > 0;
  if (s.RSSIdBm == 0) return rateUnreadSignal(s, answered);
  const std::int64_t signal = rateRSSI(s.RSSIdBm);
  // Without the router's answers the signal alone sets the tier.
  std::int64_t latency = 0, loss = 0, tier = signal;
  if (answered) {
    latency = ratePing(s.GatewayPingMs);
    loss = rateLoss(s.GatewayLossPct);
    // Example: -55 dBm (Good), 20 ms (Usable), 1% loss (Good) gives Usable.
    tier = minTier({signal, latency, loss});
  }
  return {tier, headlineFor(tier), detailFor(s, tier, answered, signal, latency, loss),
          barsFor(tier)};
}

std::string detailFor(const Sample& s, std::int64_t tier, bool gatewayAnswered,
                      std::int64_t signalTier, std::int64_t latencyTier, std::int64_t lossTier) {
  if (tier == TierExcellent) {
    // Excellent with answers needs 0% loss, since rateLoss gives Excellent only then, so the
    // sentence's "no packet loss" holds.
    if (gatewayAnswered) return format(kExcellentWithGateway, ll(s.RSSIdBm), ll(s.GatewayPingMs));
    return format(kExcellentNoGateway, ll(s.RSSIdBm));
  }
  const std::string signalSentence =
      format(kSignalSentence, signalAdjective(signalTier).c_str(), ll(s.RSSIdBm));
  if (!gatewayAnswered) return signalSentence;
  // Ties go to the signal, then to the latency.
  const std::int64_t weakest = minTier({signalTier, latencyTier, lossTier});
  // Example: Good signal, Usable ping and Usable loss give the latency sentence; all three Usable
  // give the signal sentence.
  if (signalTier == weakest) return signalSentence;
  if (latencyTier == weakest) return format(kLatencySentence, ll(s.GatewayPingMs));
  return format(kLossSentence, ll(s.GatewayLossPct));
}

std::int64_t rateRSSI(std::int64_t dBm) {
  if (dBm == 0) return TierPoor;  // not measured
  // Boundaries are inclusive: -65 dBm is Good, -66 is Usable.
  if (dBm >= -50) return TierExcellent;
  if (dBm >= -65) return TierGood;
  if (dBm >= -75) return TierUsable;
  return TierPoor;
}

std::int64_t ratePing(std::int64_t ms) {
  if (ms == 0) return TierPoor;  // no reply
  if (ms < 5) return TierExcellent;
  if (ms < 15) return TierGood;
  // Example: 14 ms is Good, 15 ms Usable, 50 ms Poor.
  if (ms < 50) return TierUsable;
  return TierPoor;
}

std::int64_t rateLoss(std::int64_t pct) {
  if (pct == 0) return TierExcellent;
  // Example: 2% is Good, 3% Usable, 11% Poor.
  if (pct <= 2) return TierGood;
  if (pct <= 10) return TierUsable;
  return TierPoor;
}

std::int64_t minTier(std::initializer_list<std::int64_t> tiers) {
  // Starts at the top tier, so an empty list gives Excellent.
  std::int64_t m = TierExcellent;
  for (auto t : tiers)
    if (t < m) m = t;
  return m;
}

std::string headlineFor(std::int64_t tier) {
  switch (tier) {
    case TierExcellent: return "Excellent \u2014 you're in a great spot";
    case TierGood: return "Good \u2014 fine for video calls and streaming";
    case TierUsable: return "Usable, but you may notice buffering";
    default: return "Poor \u2014 try moving closer to your router";
  }
}

std::int64_t barsFor(std::int64_t tier) {
  switch (tier) {
    // Always the tier plus one, for the four tiers defined.
    case TierExcellent: return 4;
    case TierGood: return 3;
    case TierUsable: return 2;
    default: return 1;
  }
}

std::string signalAdjective(std::int64_t tier) {
  switch (tier) {
    case TierGood: return "solid";
    case TierUsable: return "moderate";
    default: return "weak";
  }
}

}  // namespace pelloran::wifi
