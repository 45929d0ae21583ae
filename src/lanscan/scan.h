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
// Threads running the system's look-ups, at most. A look-up that never answers holds its thread
// (and, in the system resolver, a socket) for seconds after the step; the bound keeps a huge
// neighbour table from taking every thread and descriptor of the process.
inline constexpr size_t kMaxLookupWorkers = 1024;
// System look-ups awaiting an answer at once. Each one the system cannot answer itself (hosts
// file, multicast) is a question to the same resolver our PTR questions go to, and a home router
// forwards only so many at once (dnsmasq: 150) and refuses or drops the rest; a look-up whose
// datagram is dropped waits seconds for the system's time-out. So they take places: as many as
// our own questions keep awaiting when they are the only way, a few beside our questions while
// those are answered.
inline constexpr size_t kSystemLookupWindow = 100;
inline constexpr size_t kSystemLookupWindowBesideDNS = 25;
// The longest a look-up holds its place without an answer (it keeps its thread).
inline constexpr std::chrono::milliseconds kSystemLookupHold{250};
// Our own questions answering nothing for this long means their resolver is silent or gone: the
// records still open go to the system's look-up at once. Before their first answer, which may
// wait for a resolver far away (and for a busy machine to start the questions), twice as long.
inline constexpr std::chrono::milliseconds kDNSSilence{250};
// A look-up worker's stack: ample for the system resolver, and far quicker to set up by the
// hundred than the default.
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
  // This machine's own records for the networks of the ARP entries given (none when empty).
  std::function<std::vector<Device>(const std::vector<Device>&)> thisMachine;
};

// ARP entries, own addresses, vendors, host names (for at most kHostnameBudget), this machine's
// own records, merge, sort.
std::vector<Device> scanWith(const core::Context& ctx, const ScanSteps& steps);
std::vector<Device> platformScan(const core::Context& ctx);

// Looks up every record's name two ways and fills Hostname from the answers that arrive before
// ctx ends: a record takes the first name either way gives, and the step ends once every record
// is settled (named, or no name either way) or with ctx.
// - PTR questions of our own to `dnsServers` (lookUpPTRs), paced per server, on a thread that
//   ends, its sockets closed, before this returns.
// - `lookup`, the system resolver's look-up, for what only the system knows (hosts file,
//   multicast names, NetBIOS): for every record at once when there are no servers, else for each
//   record our questions leave without a name, and for every record still open once they have
//   answered nothing for kDNSSilence (twice that before their first answer). They share a window of places (kSystemLookupWindow) and,
//   when they are the only way and ctx has a deadline, start at least at the even pace that has
//   them all under way by halfway. Look-ups still running at the end are abandoned: they own
//   what they use and can no longer reach the list. Threads start off the calling thread.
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
