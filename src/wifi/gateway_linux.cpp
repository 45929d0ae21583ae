// The gateway from the kernel's routing table, measured with iputils ping.
#include <fstream>
#include <sstream>

#include "wifi/gateway.h"

namespace pelloran::wifi {

std::string defaultGatewayIP(const core::Context& ctx) {
  if (ctx.done()) return {};
  std::ifstream in("/proc/net/route");
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return parseProcNetRoute(ss.str());
}

PingResult pingHost(const core::Context& ctx, const std::string& ip) {
  // Five echoes 200 ms apart, each waited for up to a second, so a healthy gateway's full
  // report (with its loss summary) arrives well inside the 3-second budget.
  const auto r = runHiddenForOutput(ctx, "ping", {"-n", "-c", "5", "-i", "0.2", "-W", "1", ip});
  if (r.err && r.output.empty()) return {0, 100};
  return parsePingOutputLinux(r.output);
}

}  // namespace pelloran::wifi
