// Texts in which the Internet tab shows throughput and the two verdicts. Pure, no I/O.
#pragma once

#include <cstdint>
#include <string>

namespace pelloran::network {

// A rate in bytes per second as megabits: "0.42 Mbps", "3.1 Mbps", "105 Mbps".
std::string FormatMbps(std::uint64_t bytesPerSecond);
// v with exactly `decimals` digits after the point; halves round up (away from zero).
std::string formatFloat(double v, int decimals);
// Plain decimal digits, no sign or grouping.
std::string formatInt(std::uint64_t v);

std::string FriendlyDownload(std::uint64_t bytesPerSecond);
std::string FriendlyLatency(double ms);

}  // namespace pelloran::network
