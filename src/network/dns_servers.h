// Finding the IPv4 DNS servers the machine itself uses. Windows asks PowerShell (netsh as a
// fallback) about the adapter that carries the default route; Linux asks systemd-resolved about
// the default-route interface, else reads /etc/resolv.conf. Every failure only shortens the list.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/context.h"

namespace pelloran::network {

// Discovery as a whole, every command it starts included, ends this long after it starts (or
// with ctx, if sooner). A command cut off counts as failed, so discovery returns what it had by
// then, possibly nothing, and the run measures the public services without the machine's own.
inline constexpr std::chrono::seconds kDiscoveryBudget{8};
// The last quarter of the budget is kept for netsh, so a PowerShell that hangs on the server query
// still leaves the fallback its chance.
inline constexpr int kNetshShareDivisor = 4;

// The resolver addresses in the order the system lists them, duplicates kept; possibly empty.
// Bounded by kDiscoveryBudget and by ctx.
std::vector<std::string> CurrentResolvers(const core::Context& ctx);

// A command started without a console window: stdout captured whole, stderr apart and unused,
// no input. It fails when it cannot start or exits non-zero, and its output is then unused.
struct HiddenCommand {
  std::string program;  // on Windows, the full path in the system directory
  std::vector<std::string> args;
};
HiddenCommand hiddenCmd(const std::string& name, std::vector<std::string> args);
// Where a system command lives: the full path on Windows, the bare name elsewhere.
std::string systemProgramPath(const std::string& name);  // dns_servers_<platform>.cpp

using CommandRunner =
    std::function<core::CommandResult(const core::Context& ctx, const HiddenCommand& cmd)>;
core::CommandResult runHidden(const core::Context& ctx, const HiddenCommand& cmd);

// ---- the Windows discovery, over any runner so it is exercised everywhere ----
// Bounded by `budget` from its start: PowerShell gets the budget less netsh's share, netsh all of
// what is left.
std::vector<std::string> resolversViaCommands(const core::Context& ctx, const CommandRunner& run,
                                              core::Clock::duration budget = kDiscoveryBudget);
std::string primaryAdapterName(const core::Context& ctx, const CommandRunner& run);
std::vector<std::string> readDNSViaPowerShell(const core::Context& ctx, const CommandRunner& run,
                                              const std::string& adapter);
std::vector<std::string> readDNSViaNetsh(const core::Context& ctx, const CommandRunner& run,
                                         const std::string& adapter);
// Doubles every character PowerShell takes for a single quote (' and ‘ ’ ‚ ‛), so the text can
// never end a single-quoted PowerShell string.
std::string powershellEscape(std::string_view s);
std::vector<std::string> parsePowerShellServers(std::string_view output);
// Addresses from labelled lines ("DNS Servers: 10.0.0.1") and from lines holding one alone, each
// one that core::parseIPv4 reads.
std::vector<std::string> parseNetshServers(std::string_view output);

// ---- the Linux discovery, over injected sources ----
struct ResolverSources {
  std::function<std::optional<std::string>(const std::string& path)> readFile;
  CommandRunner run;
};
// Bounded by `budget` from its start; a resolvectl cut off leaves resolv.conf to answer.
std::vector<std::string> resolversLinux(const core::Context& ctx, const ResolverSources& src,
                                        core::Clock::duration budget = kDiscoveryBudget);
// The interface of the lowest-metric default route in /proc/net/route; empty when none.
std::string defaultRouteInterface(std::string_view procNetRoute);
// `resolvectl dns` output: the IPv4 servers of `iface`, or of the global section when the
// interface lists none.
std::vector<std::string> parseResolvectlDNS(std::string_view output, std::string_view iface);

}  // namespace pelloran::network
