// The gateway from `route print`, measured with `ping`; both started hidden from the system
// directory.
#include "wifi/gateway.h"

namespace pelloran::wifi {
namespace {

std::string gatewayIPWindows(const core::Context& ctx) {
  const auto r = runHiddenForOutput(ctx, "route", {"print", "0.0.0.0"});
  if (r.err) return {};
  return parseRouteOutputWindows(r.output);
}

PingResult pingWindows(const core::Context& ctx, const std::string& ip) {
  const auto r = runHiddenForOutput(ctx, "ping", {"-n", "5", "-w", "1000", ip});
  if (r.err && r.output.empty()) return {0, 100};
  return parsePingOutputWindows(r.output);
}

}  // namespace

std::string defaultGatewayIP(const core::Context& ctx) { return gatewayIPWindows(ctx); }

PingResult pingHost(const core::Context& ctx, const std::string& ip) {
  return pingWindows(ctx, ip);
}

}  // namespace pelloran::wifi
