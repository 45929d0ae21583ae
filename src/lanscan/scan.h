// The steps of a device scan, apart from the platform calls that feed them.
#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/net.h"
#include "lanscan/lanscan.h"

namespace pelloran::lanscan {

// The whole host-name step, reverse look-ups included, ends this long after it starts.
inline constexpr std::chrono::seconds kHostnameBudget{1};
// System look-ups in flight at once, at most. A look-up that never answers holds its thread (and,
// in the system resolver, a socket) for seconds after the step; the bound keeps a huge neighbour
// table from taking every thread and descriptor of the process. DNS names come from our own PTR
// questions, which need no thread each, so this only bounds how far down a list whose resolver
// is silent the names only the system knows (hosts file, multicast, NetBIOS) are found: every
// device of a thousand. At 10,000 neighbours, 1,024 rather than 4,096 took a scan from ~4,100
// threads and ~4 s of CPU to ~1,030 threads and ~1.4 s.
inline constexpr size_t kMaxLookupWorkers = 1024;
// Threads that start the look-up workers, side by side.
inline constexpr size_t kLookupStarters = 4;
// A look-up worker's stack: ample for the system resolver, and far quicker to set up by the
// thousand than the default.
inline constexpr size_t kLookupStackBytes = 512 * 1024;

// Removed from the end of a host name, whatever their case and order.
inline constexpr std::string_view hostnameSuffixes[] = {".local", ".lan", ".home", ".belkin",
                                                        ".gateway"};

// A reverse (PTR) look-up: the names found (possibly ending in '.'), empty on failure.
using ReverseLookup =
    std::function<std::vector<std::string>(const core::Context&, const std::string& ip)>;

// What a scan asks of the platform.
struct ScanSteps {
  std::function<std::vector<Device>(const core::Context&)> readARPTable;
  std::function<std::set<std::string>()> localIPs;
  std::function<void(const core::Context&, std::vector<Device>&)> annotateHostnames;
};

// ARP entries, own addresses, vendors, host names (for at most kHostnameBudget), merge, sort.
std::vector<Device> scanWith(const core::Context& ctx, const ScanSteps& steps);
std::vector<Device> platformScan(const core::Context& ctx);

// Looks up every record's name at once, two ways side by side, and fills Hostname from the
// answers that arrive before ctx ends: a record takes the first name either way gives, and the
// step ends once every record is settled (named, or no name either way) or with ctx.
// - `lookup`, the system resolver's look-up, for what only the system knows (hosts file,
//   multicast names, NetBIOS). Look-ups still running at the end are abandoned: they own what
//   they use and can no longer reach the list. The workers share one queue of records: one whose
//   look-up answers takes the next record, and a few starters hand the records nobody has taken
//   to new workers, off the calling thread; so a look-up that hangs holds up no record behind it.
// - PTR questions of our own to `dnsServers` (lookUpPTRs), paced per server, on a thread that
//   ends, its sockets closed, before this returns. None without servers.
void annotateHostnames(const core::Context& ctx, std::vector<Device>& list,
                       const ReverseLookup& lookup,
                       const std::vector<core::Peer>& dnsServers = {});
// "nas.local." gives "nas": one trailing dot, then hostnameSuffixes for as long as one ends the
// name, compared without regard to case ("tv.LAN.home." gives "tv").
std::string shortenHostname(std::string_view name);
// The Hostname a look-up's answer gives: its first name that, cleaned for display and shortened,
// is neither empty nor reads as an address; empty when there is none.
std::string hostnameFromAnswer(const std::vector<std::string>& names);

// ---- parsers (pure; compiled and tested on every platform) ----
// `arp -a` as Windows prints it: one record per entry line that passes the filters.
std::vector<Device> parseARPOutputWindows(std::string_view text);
// /proc/net/arp: complete entries only, with the same filters.
std::vector<Device> parseProcNetARP(std::string_view text);

// The system resolver's reverse look-up (getnameinfo on both platforms). It cannot be interrupted:
// a slow answer is left to the caller to abandon.
std::vector<std::string> reverseLookup(const core::Context& ctx, const std::string& ip);

// ---- the platform's half: scan_windows.cpp / scan_linux.cpp ----
// scan_windows.cpp: `arp -a` parsed by parseARPOutputWindows; empty when the command fails.
std::vector<Device> readARPTableWindows(const core::Context& ctx);
void annotateHostnamesWindows(const core::Context& ctx, std::vector<Device>& list);
// scan_linux.cpp: /proc/net/arp parsed by parseProcNetARP.
std::vector<Device> readARPTableLinux(const core::Context& ctx);

}  // namespace pelloran::lanscan
