// The gateway from the kernel's routing table, measured with iputils ping.
#include "core/files.h"
#include "wifi/gateway.h"

namespace pelloran::wifi {

std::string defaultGatewayIP(const core::Context& ctx) {
  if (ctx.done()) return {};
  const auto text = core::readWholeFile("/proc/net/route");
  return text ? parseProcNetRoute(*text) : std::string();
}

PingResult pingHost(const core::Context& ctx, const std::string& ip) {
  // Five echoes 200 ms apart, each waited for up to a second, so a healthy gateway's full
  // report (with its loss summary) arrives well inside the 3-second budget.
  const auto r = runHiddenForOutput(ctx, "ping", {"-n", "-c", "5", "-i", "0.2", "-W", "1", ip});
  if (r.err && r.output.empty()) return {0, 100};
  return parsePingOutputLinux(r.output);
}

}  // namespace pelloran::wifi
