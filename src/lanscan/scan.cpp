// The scan's platform-neutral steps: the order of a scan, the host-name step with its
// abandoned look-ups, and the parsers of ARP listings.
#include "lanscan/scan.h"

#include <re2/re2.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/channel.h"
#include "core/net.h"
#include "core/text.h"
#include "core/worker.h"
#include "lanscan/helpers.h"

namespace pelloran::lanscan {
namespace {

// One entry line of `arp -a`: the address, then the MAC with dashes, then one white-space
// character (the entry's type, or the line end, follows).
const re2::RE2 arpLinePattern(
    R"(^\s*([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)\s+([0-9a-fA-F]{2}(?:-[0-9a-fA-F]{2}){5})\s)");

constexpr std::string_view kBroadcastMAC = "ff:ff:ff:ff:ff:ff";
constexpr std::string_view kZeroMAC = "00:00:00:00:00:00";

// The filters both listings share; appends a record when the entry stands for a device.
void addEntry(std::vector<Device>& list, std::string_view ip, std::string_view colonMAC) {
  if (!isUserVisibleIP(ip)) return;
  std::string mac = normaliseMAC(colonMAC);
  if (mac == kBroadcastMAC || mac == kZeroMAC) return;
  Device d;
  d.IP = std::string(ip);
  d.MAC = std::move(mac);
  list.push_back(std::move(d));
}

}  // namespace

// ---- the scan ----

std::vector<Device> scanWith(const core::Context& ctx, const ScanSteps& steps) {
  std::vector<Device> list = steps.readARPTable(ctx);
  // Local work, not bound by any deadline (the first vendor look-up loads the table).
  const std::set<std::string> own = steps.localIPs();
  for (Device& d : list) {
    d.Vendor = d.MAC.empty() ? std::string() : VendorForMAC(d.MAC);
    if (own.count(d.IP) != 0) d.IsSelf = true;
  }
  {
    // The budget starts only now, after the local steps.
    auto [lookups, release] = core::withTimeout(ctx, kHostnameBudget);
    steps.annotateHostnames(lookups, list);
  }
  return dedupeAndSort(list);
}

// ---- host names ----

std::string shortenHostname(std::string_view name) {
  if (core::endsWith(name, ".")) name.remove_suffix(1);
  for (const std::string_view suffix : hostnameSuffixes)
    if (core::endsWith(name, suffix)) name.remove_suffix(suffix.size());
  return std::string(name);
}

void annotateHostnames(const core::Context& ctx, std::vector<Device>& list,
                       const ReverseLookup& lookup) {
  if (list.empty()) return;
  struct Named {
    size_t index;
    std::string hostname;
  };
  // Room for every answer, so a worker never waits to send after we stop listening. Workers
  // get copies of all they use and never see the list: only this thread writes to it, and only
  // while it waits, so a late answer can change nothing.
  auto answers = core::makeChannel<Named>(list.size());
  size_t started = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    try {
      core::startDetached([answers, ctx, lookup, ip = list[i].IP, i] {
        const std::vector<std::string> names = lookup(ctx, ip);
        answers->trySend({i, names.empty() ? std::string() : shortenHostname(names.front())});
      });
      ++started;
    } catch (const std::system_error&) {
      // Out of threads: this record keeps no name.
    }
  }
  for (size_t received = 0; received < started; ++received) {
    std::optional<Named> a = answers->receive(ctx);
    if (!a) return;  // the budget ended; whoever is still looking is abandoned
    list[a->index].Hostname = std::move(a->hostname);
  }
}

// ---- listings ----

std::vector<std::string> reverseLookup(const core::Context& ctx, const std::string& ip) {
  if (ctx.done() || !parseIPv4(ip)) return {};
  std::string name = core::hostNameOf(ip);
  if (name.empty()) return {};
  return {std::move(name)};
}

std::vector<Device> parseARPOutputWindows(std::string_view text) {
  std::vector<Device> list;
  for (const std::string_view line : core::split(text, '\n')) {
    std::string ip, mac;
    if (!re2::RE2::PartialMatch(re2::StringPiece(line.data(), line.size()), arpLinePattern, &ip,
                                &mac))
      continue;
    for (char& c : mac)
      if (c == '-') c = ':';
    addEntry(list, ip, mac);
  }
  return list;
}

std::vector<Device> parseProcNetARP(std::string_view text) {
  constexpr unsigned long kComplete = 0x2;  // ATF_COM
  std::vector<Device> list;
  for (const std::string_view line : core::split(text, '\n')) {
    const auto f = core::fields(line);
    // IP address, HW type, Flags, HW address, Mask, Device; the heading starts with "IP".
    if (f.size() < 6 || f[0] == "IP") continue;
    const std::string flagText(f[2]);
    char* end = nullptr;
    const unsigned long flags = std::strtoul(flagText.c_str(), &end, 16);
    if (end == flagText.c_str() || *end != '\0' || (flags & kComplete) == 0) continue;
    if (!isColonMAC(f[3])) continue;
    addEntry(list, f[0], f[3]);
  }
  return list;
}

}  // namespace pelloran::lanscan
