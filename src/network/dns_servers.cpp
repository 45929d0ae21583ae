// Resolver discovery: the command texts, the parsers of their output and the two discovery
// orders (Windows commands; Linux systemd-resolved then resolv.conf).
#include "network/dns_servers.h"

#include <re2/re2.h>

#include <cstdlib>

#include "core/dns_wire.h"
#include "core/text.h"

namespace pelloran::network {
namespace {

using core::trim;

// A line that holds one dotted address and nothing but white space around it.
const re2::RE2 ipv4LinePattern(R"((?m)^\s*([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)\s*$)");

// Names the interface of the IPv4 default route with the lowest route metric; the trimmed output
// becomes the adapter name.
constexpr const char* kAdapterQuery =
    "(Get-NetRoute -DestinationPrefix '0.0.0.0/0' | Sort-Object -Property RouteMetric | "
    "Select-Object -First 1 -ExpandProperty InterfaceAlias)";

// resolvectl may decorate a server as 1.1.1.1:853#name.
std::string_view bareServer(std::string_view s) {
  // Everything from '#' is cut first, then a port only when exactly one colon remains, so text
  // with several colons stays whole.
  s = s.substr(0, s.find('#'));
  if (const size_t colon = s.find(':'); colon != std::string_view::npos && s.rfind(':') == colon) {
    s = s.substr(0, colon);
  }
  return s;
}

}  // namespace

HiddenCommand hiddenCmd(const std::string& name, std::vector<std::string> args) {
  return HiddenCommand{systemProgramPath(name), std::move(args)};
}

core::CommandResult runHidden(const core::Context& ctx, const HiddenCommand& cmd) {
  core::CommandOptions opts;
  // Keeping stderr out of the output stops warnings from reaching the parsers.
  opts.mergeStderr = false;
  return core::runCommand(ctx, cmd.program, cmd.args, opts);
}

// ---- Windows discovery ----

std::vector<std::string> resolversViaCommands(const core::Context& ctx, const CommandRunner& run,
                                              core::Clock::duration budget) {
  const auto start = core::Clock::now();
  auto [whole, releaseWhole] = core::withDeadline(ctx, start + budget);
  // netsh needs the adapter's name, so a hung adapter query leaves it nothing to do; a hung
  // server query must not take netsh's share as well.
  auto [powershell, releasePowerShell] =
      core::withDeadline(whole, start + budget - budget / kNetshShareDivisor);
  const std::string adapter = primaryAdapterName(powershell, run);
  // Without an adapter name neither query can be asked, so netsh is not tried either.
  if (adapter.empty()) return {};
  if (auto servers = readDNSViaPowerShell(powershell, run, adapter); !servers.empty())
    return servers;
  // netsh runs under whole, so it gets at least the last quarter, unless ctx ends sooner.
  return readDNSViaNetsh(whole, run, adapter);
}

std::string primaryAdapterName(const core::Context& ctx, const CommandRunner& run) {
  const auto r = run(ctx, hiddenCmd("powershell", {"-NoProfile", "-Command", kAdapterQuery}));
  if (r.err) return {};
  return std::string(trim(r.output));
}

std::vector<std::string> readDNSViaPowerShell(const core::Context& ctx, const CommandRunner& run,
                                              const std::string& adapter) {
  // The adapter name sits inside single quotes, hence the escaping.
  const std::string script = "Get-DnsClientServerAddress -AddressFamily IPv4 -InterfaceAlias '" +
                             powershellEscape(adapter) +
                             "' | Select-Object -ExpandProperty ServerAddresses";
  const auto r = run(ctx, hiddenCmd("powershell", {"-NoProfile", "-Command", script}));
  if (r.err) return {};
  return parsePowerShellServers(r.output);
}

std::vector<std::string> readDNSViaNetsh(const core::Context& ctx, const CommandRunner& run,
                                         const std::string& adapter) {
  const auto r =
      run(ctx, hiddenCmd("netsh", {"interface", "ipv4", "show", "dnsservers", "name=" + adapter}));
  if (r.err) return {};
  return parseNetshServers(r.output);
}

std::string powershellEscape(std::string_view s) {
  // U+2018..U+201B in UTF-8: E2 80 98..9B.
  std::string out;
  out.reserve(s.size() + 4);
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\'') {
      out += "''";
    } else if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
               static_cast<unsigned char>(s[i + 1]) == 0x80 &&
               static_cast<unsigned char>(s[i + 2]) >= 0x98 &&
               static_cast<unsigned char>(s[i + 2]) <= 0x9B) {
      // Appending the three bytes twice doubles the quote character, and i += 2 plus the loop's ++
      // steps past all three.
      out.append(s.substr(i, 3));
      out.append(s.substr(i, 3));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::vector<std::string> parsePowerShellServers(std::string_view output) {
  std::vector<std::string> out;
  // Each non-blank trimmed line is taken as one server, in printed order, with no address check.
  for (auto piece : core::split(trim(output), '\n')) {
    piece = trim(piece);
    if (!piece.empty()) out.emplace_back(piece);
  }
  return out;
}

std::vector<std::string> parseNetshServers(std::string_view output) {
  std::vector<std::string> out;
  for (auto line : core::split(output, '\n')) {
    // The last colon splits label from value; colon > 0 requires some label before it.
    const size_t colon = line.rfind(':');
    if (colon != std::string_view::npos && colon > 0) {
      const auto value = trim(line.substr(colon + 1));
      if (core::parseIPv4(value)) {
        out.emplace_back(value);
        // A labelled address is not tried against the pattern too, so it is never taken twice.
        continue;
      }
    }
    std::string address;
    // Lines without a usable label, such as an address alone, come here; core::parseIPv4 must
    // still accept the capture.
    if (re2::RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), ipv4LinePattern,
                               &address) &&
        core::parseIPv4(address)) {
      out.push_back(std::move(address));
    }
  }
  return out;
}

// ---- Linux discovery ----

std::vector<std::string> resolversLinux(const core::Context& ctx, const ResolverSources& src,
                                        core::Clock::duration budget) {
  auto [bounded, release] = core::withTimeout(ctx, budget);
  const auto route = src.readFile("/proc/net/route");
  // With no route table iface is empty, and then no Link line matches, so only the Global section
  // can supply servers.
  const std::string iface = route ? defaultRouteInterface(*route) : std::string();
  // systemd-resolved knows the upstream servers behind its 127.0.0.53 stub; without it (the
  // command missing, failing or cut off by the budget) resolv.conf names the servers directly.
  const auto r = src.run(bounded, hiddenCmd("resolvectl", {"dns"}));
  if (!r.err) {
    // An empty parse falls through to resolv.conf just as a failed command does.
    if (auto servers = parseResolvectlDNS(r.output, iface); !servers.empty()) return servers;
  }
  const auto conf = src.readFile("/etc/resolv.conf");
  return conf ? core::parseResolvConf(*conf) : std::vector<std::string>{};
}

std::string defaultRouteInterface(std::string_view procNetRoute) {
  // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
  constexpr long kRouteUp = 0x1;
  std::string best;
  std::int64_t bestMetric = -1;
  const auto lines = core::split(procNetRoute, '\n');
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = core::fields(lines[i]);
    // A default route has destination and mask both zero.
    if (f.size() < 8 || f[1] != "00000000" || f[7] != "00000000") continue;
    // Flags are hex text; routes without the up bit, or with a metric core::parseInt rejects, are
    // skipped.
    const long flags = std::strtol(std::string(f[3]).c_str(), nullptr, 16);
    const auto metric = core::parseInt(f[6]);
    if ((flags & kRouteUp) == 0 || !metric) continue;
    // -1 marks no route yet, and strict < keeps the first of equal metrics. With metrics 600 then
    // 100, the 100 route wins.
    if (bestMetric < 0 || *metric < bestMetric) {
      bestMetric = *metric;
      best = std::string(f[0]);
    }
  }
  return best;
}

std::vector<std::string> parseResolvectlDNS(std::string_view output, std::string_view iface) {
  std::vector<std::string> link, global;
  // A Link line is matched by its "(iface):" tag, such as "(eth0):", and its servers are read
  // after that tag.
  const std::string linkTag = "(" + std::string(iface) + "):";
  for (auto line : core::split(output, '\n')) {
    line = trim(line);
    std::vector<std::string>* into = nullptr;
    size_t start = 0;
    if (core::startsWith(line, "Global:")) {
      into = &global;
      start = 7;
    } else if (core::startsWith(line, "Link ")) {
      const size_t tag = line.find(linkTag);
      if (tag == std::string_view::npos) continue;
      into = &link;
      start = tag + linkTag.size();
    } else {
      continue;
    }
    for (auto f : core::fields(line.substr(start))) {
      f = bareServer(f);
      // Each field loses any port and name, and fields that core::parseIPv4 rejects are dropped.
      if (core::parseIPv4(f)) into->emplace_back(f);
    }
  }
  // The interface's own servers win; the global list is used only when none were found for it.
  return link.empty() ? global : link;
}

}  // namespace pelloran::network
