// The scan's platform-neutral steps: the order of a scan, the host-name step with its
// abandoned look-ups, and the parsers of ARP listings.
#include "lanscan/scan.h"

#include <re2/re2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "core/channel.h"
#include "core/net.h"
#include "core/text.h"
#include "core/worker.h"
#include "lanscan/helpers.h"
#include "lanscan/reverse_dns.h"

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
  // DNS names ignore case, and the suffixes come in any order ("tv.lan.home").
  const auto endsWithSuffix = [&name] {
    for (const std::string_view suffix : hostnameSuffixes) {
      if (name.size() >= suffix.size() &&
          core::toLower(name.substr(name.size() - suffix.size())) == suffix) {
        name.remove_suffix(suffix.size());
        return true;
      }
    }
    return false;
  };
  while (endsWithSuffix()) {
  }
  return std::string(name);
}

std::string hostnameFromAnswer(const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    std::string name = shortenHostname(cleanHostText(n));
    if (!name.empty() && !looksLikeIPv4(name)) return name;
  }
  return {};
}

namespace {

struct Named {
  size_t index;
  std::string hostname;
};

// Ways of looking a name up: the system's, and our own PTR questions.
constexpr std::size_t kHostnameSources = 2;

// What the look-up workers share with the waiting side; whichever lets go last frees it. Nothing
// in it points into the caller's list, so an abandoned worker can outlive the scan.
struct LookupQueue {
  LookupQueue(const core::Context& c, const ReverseLookup& l, const std::vector<Device>& list)
      : ctx(c), lookup(l), answers(core::makeChannel<Named>(list.size() * kHostnameSources)) {
    ips.reserve(list.size());
    for (const Device& d : list) ips.push_back(d.IP);
  }

  core::Context ctx;
  ReverseLookup lookup;
  std::vector<std::string> ips;
  std::atomic<size_t> next{0};     // the first record no worker has taken
  std::atomic<size_t> workers{0};  // started so far, starters aside
  // Room for every answer of both ways, so a worker never waits to send after the waiting side
  // has gone.
  std::shared_ptr<core::Channel<Named>> answers;
};

// Looks up record i, then whichever records no one has taken yet, until none is left or the
// step's time is up.
void lookUpFrom(const std::shared_ptr<LookupQueue>& q, size_t i) {
  while (i < q->ips.size() && !q->ctx.done()) {
    q->answers->trySend({i, hostnameFromAnswer(q->lookup(q->ctx, q->ips[i]))});
    i = q->next.fetch_add(1);
  }
}

// Hands each record that no worker has taken to a new worker, while the step has time. Starting
// a thread can take a millisecond or more on a busy system; it happens on a few starters at
// once, never on the waiting side, so the step still ends on time.
void startWorkers(const std::shared_ptr<LookupQueue>& q) {
  while (!q->ctx.done()) {
    const size_t i = q->next.fetch_add(1);
    if (i >= q->ips.size()) return;
    if (q->workers.fetch_add(1) >= kMaxLookupWorkers) {
      lookUpFrom(q, i);  // enough threads: this starter becomes one more worker
      return;
    }
    try {
      core::startDetached([q, i] { lookUpFrom(q, i); }, kLookupStackBytes);
    } catch (const std::system_error&) {
      lookUpFrom(q, i);  // out of threads: carry on with the workers there are
      return;
    }
  }
}

// Starts the system's look-ups; false when not one thread could start.
bool startSystemLookups(const std::shared_ptr<LookupQueue>& q) {
  size_t starters = 0;
  for (size_t k = 0; k < std::min(q->ips.size(), kLookupStarters); ++k) {
    try {
      core::startDetached([q] { startWorkers(q); }, kLookupStackBytes);
      ++starters;
    } catch (const std::system_error&) {
      break;
    }
  }
  return starters > 0;
}

// The PTR questions on a thread of their own, stopped and joined when this goes: nothing of
// theirs outlives the step.
class PTRLookups {
 public:
  PTRLookups(const std::shared_ptr<LookupQueue>& q, const std::vector<core::Peer>& servers) {
    if (servers.empty()) return;
    auto [ctx, stop] = core::withCancel(q->ctx);
    stop_ = std::move(stop);
    try {
      thread_ = std::thread([q, servers, ctx = ctx] {
        lookUpPTRs(ctx, servers, q->ips, [&q](size_t i, std::vector<std::string> names) {
          q->answers->trySend({i, hostnameFromAnswer(names)});
        });
      });
    } catch (const std::system_error&) {
    }
  }
  PTRLookups(const PTRLookups&) = delete;
  PTRLookups& operator=(const PTRLookups&) = delete;
  ~PTRLookups() {
    stop_();
    if (thread_.joinable()) thread_.join();
  }
  bool started() const { return thread_.joinable(); }

 private:
  core::CancelFunc stop_;
  std::thread thread_;
};

}  // namespace

void annotateHostnames(const core::Context& ctx, std::vector<Device>& list,
                       const ReverseLookup& lookup, const std::vector<core::Peer>& dnsServers) {
  if (list.empty()) return;
  auto q = std::make_shared<LookupQueue>(ctx, lookup, list);
  const bool system = startSystemLookups(q);
  const PTRLookups dns(q, dnsServers);
  const auto ways = static_cast<std::uint8_t>(int{system} + int{dns.started()});
  if (ways == 0) return;  // no thread at all: no names
  // The ways that have yet to answer, per record; 0 once it is settled.
  std::vector<std::uint8_t> waiting(list.size(), ways);
  // Only this thread writes to the list, and only while it waits, so a late answer changes
  // nothing.
  for (size_t open = list.size(); open > 0;) {
    std::optional<Named> a = q->answers->receive(ctx);
    if (!a) return;  // the budget ended; whoever is still looking is abandoned
    std::uint8_t& left = waiting[a->index];
    if (left == 0 || (a->hostname.empty() && --left > 0)) continue;
    list[a->index].Hostname = std::move(a->hostname);
    left = 0;
    --open;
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
