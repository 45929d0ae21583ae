#include "network/speedtest.h"

#include <cstdio>
#include <string>

#include "core/pages.h"

namespace pelloran::network {

using core::Clock;
using core::Error;

namespace {

bool ok2xx(int status) {
  return status / 100 == 2;
}

Error httpStatusError(int status) {
  return Error{"HTTP " + std::to_string(status)};
}

}  // namespace

namespace detail {

std::uint64_t rateOf(std::uint64_t bytes, Clock::duration elapsed) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  if (ns <= 0) return 0;
  const double seconds =
      static_cast<double>(ns / 1000000000) + static_cast<double>(ns % 1000000000) / 1e9;
  return static_cast<std::uint64_t>(static_cast<double>(bytes) / seconds);
}

LegResult measureDownload(const core::Context& parent, HttpClient& client, std::string_view base) {
  char url[512];
  std::snprintf(url, sizeof url, "%.*s/__down?bytes=%llu", static_cast<int>(base.size()),
                base.data(), static_cast<unsigned long long>(kTransferBytes));
  auto [ctx, cancel] = core::withTimeout(parent, kLegDeadline);

  HttpRequest req;
  req.method = "GET";
  req.url = url;
  req.headers = {{"User-Agent", std::string(kSpeedTestUserAgent)}};

  std::uint64_t counted = 0;
  const auto start = Clock::now();
  const HttpOutcome out = client.roundTrip(
      ctx, req, [](int status) { return ok2xx(status); },
      [&counted](std::string_view piece) { counted += piece.size(); });
  if (out.status == 0) return {0, out.err ? out.err : Error{"no response"}};
  if (!ok2xx(out.status)) return {0, httpStatusError(out.status)};
  if (out.err) return {0, out.err};
  const auto elapsed = Clock::now() - start;
  if (elapsed <= Clock::duration::zero())
    return {0, Error{"download elapsed was zero or negative"}};
  return {rateOf(counted, elapsed), std::nullopt};
}

LegResult measureUpload(const core::Context& parent, HttpClient& client, std::string_view base,
                        const RandomFill& fill) {
  auto [ctx, cancel] = core::withTimeout(parent, kLegDeadline);

  // One buffer for the whole leg, sent from directly; its pages go back to the system when the
  // leg returns, so no test leaves 25 MiB behind.
  core::PageBuffer payload;
  if (auto e = core::PageBuffer::allocate(kTransferBytes, &payload))
    return {0, e->wrapped("seed upload buffer")};
  if (auto e = fill(payload.data(), kTransferBytes)) return {0, e->wrapped("seed upload buffer")};

  HttpRequest req;
  req.method = "POST";
  req.url = std::string(base) + "/__up";
  req.headers = {{"Content-Type", "application/octet-stream"},
                 {"User-Agent", std::string(kSpeedTestUserAgent)}};
  req.body = payload.data();
  req.bodySize = kTransferBytes;

  const auto start = Clock::now();
  // The answer is drained whatever its status, before the status is judged.
  const HttpOutcome out = client.roundTrip(
      ctx, req, [](int) { return true; }, [](std::string_view) {});
  if (out.status == 0) return {0, out.err ? out.err : Error{"no response"}};
  if (!ok2xx(out.status)) return {0, httpStatusError(out.status)};
  // The rate is taken from the payload's size, so it is true only when all of the payload went
  // out and nothing broke: a server may answer at once and then stall, reset or close.
  if (out.err) return {0, out.err};
  if (out.bodySent < kTransferBytes) return {0, Error{std::string(kAnsweredBeforeUpload)}};
  const auto elapsed = Clock::now() - start;
  if (elapsed <= Clock::duration::zero()) return {0, Error{"upload elapsed was zero or negative"}};
  return {rateOf(kTransferBytes, elapsed), std::nullopt};
}

}  // namespace detail

LegResult measureDownload(const core::Context& ctx, HttpClient& client) {
  return detail::measureDownload(ctx, client, kSpeedTestBase);
}

LegResult measureUpload(const core::Context& ctx, HttpClient& client) {
  return detail::measureUpload(ctx, client, kSpeedTestBase);
}

}  // namespace pelloran::network
