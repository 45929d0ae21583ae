/*
 * Turns byte rates and latencies into display texts: megabit figures whose precision shrinks as
 * the value grows, and verdicts chosen by fixed thresholds. Digits are built by hand from unsigned
 * integers.
 */
#include "network/network.h"

namespace pelloran::network {
namespace {

// Bytes per second to decimal megabits; multiply first, then divide.
double megabits(std::uint64_t bytesPerSecond) {
  // 125,000 bytes per second gives exactly 1.0.
  return static_cast<double>(bytesPerSecond) * 8.0 / 1000000.0;
}

}  // namespace

std::string formatInt(std::uint64_t v) {
  // Twenty places hold the largest uint64_t, 18446744073709551615. Digits are collected lowest
  // first and reversed below, and the do-while makes 0 print as "0".
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  std::string out;
  while (n > 0) out.push_back(digits[--n]);
  return out;
}

std::string formatFloat(double v, int decimals) {
  if (v < 0) return "-" + formatFloat(-v, decimals);
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  auto whole = static_cast<std::uint64_t>(v);
  const double f = (v - static_cast<double>(whole)) * scale;
  auto n = static_cast<std::uint64_t>(f + 0.5);
  // Rounding can reach a whole unit: 2.996 with two decimals gives n = 100, which carries into
  // whole and prints "3.00".
  if (n == static_cast<std::uint64_t>(scale)) {
    ++whole;
    n = 0;
  }
  std::string frac = formatInt(n);
  while (frac.size() < static_cast<size_t>(decimals)) frac.insert(frac.begin(), '0');
  return formatInt(whole) + "." + frac;
}

std::string FormatMbps(std::uint64_t bytesPerSecond) {
  const double m = megabits(bytesPerSecond);
  std::string figure;
  // The form follows the unrounded value, so 0.999992 stays "1.00", not "1.0".
  if (m < 1)
    figure = formatFloat(m, 2);
  else if (m < 10)
    figure = formatFloat(m, 1);
  else
    figure = formatInt(static_cast<std::uint64_t>(m + 0.5));
  return figure + " Mbps";
}

std::string FriendlyDownload(std::uint64_t bytesPerSecond) {
  const double m = megabits(bytesPerSecond);
  // Thresholds use the unrounded value, so 199.99 is "Fast" even though FormatMbps shows "200
  // Mbps".
  if (m >= 200) return "Excellent — well above what most household activities need.";
  if (m >= 80) return "Fast — comfortable for HD video calls and 4K streaming.";
  if (m >= 30) return "Reasonable — fine for HD video calls and most streaming.";
  if (m >= 10) return "Modest — video calls work; 4K streaming may buffer.";
  if (m >= 3) return "Slow — fine for browsing and SD video, but video calls will struggle.";
  return "Very slow — basic browsing only; video calls will not work reliably.";
}

std::string FriendlyLatency(double ms) {
  // Zero or below means nothing was measured, matching the 0 a latency result keeps when no anchor
  // succeeded.
  if (ms <= 0) return "Couldn't measure latency.";
  if (ms < 30) return "Excellent — video calls and games feel instant.";
  if (ms < 60) return "Good — video calls feel snappy.";
  if (ms < 120) return "Workable — video calls have a slight delay.";
  if (ms < 250) return "Noticeable lag — video calls feel awkward.";
  return "High latency — video calls and online games will feel laggy.";
}

}  // namespace pelloran::network
