// The download and upload legs of the Internet test: one timed request each.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/context.h"
#include "core/error.h"
#include "network/http_client.h"

namespace pelloran::network {

inline constexpr std::string_view kSpeedTestBase = "https://speed.cloudflare.com";
inline constexpr std::uint64_t kTransferBytes = 26214400;  // 25 MiB, both ways
inline constexpr std::chrono::seconds kLegDeadline{60};
inline constexpr std::string_view kSpeedTestUserAgent = "Kestova/network-speedtest";
// The upload's error when a 2xx came back and the exchange ended before the payload had gone out.
inline constexpr std::string_view kAnsweredBeforeUpload =
    "the server answered before the upload was sent";

struct LegResult {
  std::uint64_t bps = 0;  // bytes per second; 0 whenever err is set
  core::Failure err;
};

LegResult measureDownload(const core::Context& ctx, HttpClient& client);
LegResult measureUpload(const core::Context& ctx, HttpClient& client);

// Fills buf from the cryptographic random source.
using RandomFill = std::function<core::Failure(unsigned char* buf, std::size_t size)>;
core::Failure fillRandom(unsigned char* buf, std::size_t size);  // speedtest_<platform>.cpp

namespace detail {
// The legs against another base address (scheme and host, no trailing slash); for tests.
LegResult measureDownload(const core::Context& ctx, HttpClient& client, std::string_view base);
LegResult measureUpload(const core::Context& ctx, HttpClient& client, std::string_view base,
                        const RandomFill& fill = fillRandom);
// bytes / elapsed, truncated; 0 for a zero or negative elapsed.
std::uint64_t rateOf(std::uint64_t bytes, core::Clock::duration elapsed);
}  // namespace detail

}  // namespace pelloran::network
