// The default gateway: its address, round trip and loss, within one 3-second budget.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/context.h"
#include "core/error.h"

namespace pelloran::wifi {

inline constexpr std::chrono::seconds kGatewayBudget{3};
inline constexpr int kTcpAttempts = 3;
inline constexpr std::chrono::milliseconds kTcpAttemptPause{150};
inline constexpr std::chrono::milliseconds kTcpAttemptLimit{600};
inline const std::vector<std::int64_t> kGatewayTcpPorts = {80, 443, 53};

struct GatewayResult {
  std::int64_t pingMs = 0;   // median round trip; 0 when nothing answered
  std::int64_t lossPct = 0;  // 0..100
  std::string ip;            // empty when there is no default gateway
};

struct PingResult {
  std::int64_t ms = 0;
  std::int64_t lossPct = 0;
};

struct TcpAttempt {
  std::int64_t rtt = 0;
  bool ok = false;
};

// Never fails: no gateway gives {0, 0, ""}; no answer gives 0 ms and 100 %.
GatewayResult gatewayProbe(const core::Context& ctx);
// True when APP_SANDBOX_CONTAINER_ID is set and non-empty; read afresh on every call.
bool isSandboxed();

PingResult tcpGatewayProbe(const core::Context& ctx, const std::string& ip);
TcpAttempt tcpProbeOnce(const core::Context& ctx, const std::string& ip,
                        const std::vector<std::int64_t>& ports);
bool isConnRefused(const core::Failure& err);
// Integer median of a copy; even counts take the truncated mean of the middle pair.
std::int64_t median(const std::vector<std::int64_t>& values);

// ---- the platform's half: gateway_windows.cpp / gateway_linux.cpp ----
std::string defaultGatewayIP(const core::Context& ctx);
PingResult pingHost(const core::Context& ctx, const std::string& ip);

// ---- parsers of command and kernel output (pure; compiled and tested on every platform) ----
std::string parseRouteOutputWindows(std::string_view text);
// The median of the reply times; the loss from the summary line, or, when ping was stopped before
// it, from the echo lines that arrived. Read in every display language: a reply is a line with
// "TTL=<digits>", its time the figure after the last '=' or '<' before that, whatever the unit;
// the summary's loss is the first percentage inside parentheses, its number before or after the
// "%". A percentage outside parentheses is not taken as the loss. The loss is within 0..100.
PingResult parsePingOutputWindows(std::string_view text);
// /proc/net/route: the gateway of the lowest-metric default route that is up.
std::string parseProcNetRoute(std::string_view text);
// iputils ping: fractional reply times rounded up to whole milliseconds (at least 1); the loss
// within 0..100.
PingResult parsePingOutputLinux(std::string_view text);

// Windows only: a command started without a console window, stdout and stderr merged.
core::CommandResult runHiddenForOutput(const core::Context& ctx, const std::string& name,
                                       const std::vector<std::string>& args);

}  // namespace pelloran::wifi
