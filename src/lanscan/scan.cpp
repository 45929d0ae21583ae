// The scan's platform-neutral steps: the order of a scan, the host-name step with its
// abandoned look-ups, and the parsers of ARP listings.
#include "lanscan/scan.h"

#include <re2/re2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <numeric>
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
  // The ARP table never holds this machine: its records come from its own interfaces.
  std::vector<Device> self = steps.thisMachine ? steps.thisMachine(list) : std::vector<Device>{};
  for (Device& d : list) {
    d.Vendor = d.MAC.empty() ? std::string() : VendorForMAC(d.MAC);
    if (own.count(d.IP) != 0) d.IsSelf = true;
  }
  {
    // The budget starts only now, after the local steps.
    auto [lookups, release] = core::withTimeout(ctx, kHostnameBudget);
    steps.annotateHostnames(lookups, list);
  }
  // Joined after the look-ups: the machine's own name needs none, and no answer can replace it.
  for (Device& d : self) {
    const auto listed = std::find_if(list.begin(), list.end(),
                                     [&](const Device& e) { return e.IP == d.IP; });
    if (listed != list.end()) {
      // Listed after all: that record stays, with the name it lacks.
      if (listed->Hostname.empty()) listed->Hostname = d.Hostname;
      listed->IsSelf = true;
      continue;
    }
    d.Vendor = d.MAC.empty() ? std::string() : VendorForMAC(d.MAC);
    list.push_back(std::move(d));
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
  bool dns = false;  // from our own PTR questions, else from the system's look-up
};

// Ways of looking a name up: the system's, and our own PTR questions.
constexpr std::size_t kHostnameSources = 2;
constexpr size_t kNoPlace = ~size_t{0};

// What the system's look-up workers share with the waiting side; whichever lets go last frees
// it. Nothing in it points into the caller's list, so an abandoned worker can outlive the scan.
struct LookupQueue {
  LookupQueue(const core::Context& c, const ReverseLookup& l, const std::vector<Device>& list)
      : ctx(c), lookup(l), answers(core::makeChannel<Named>(list.size() * kHostnameSources)) {
    ips.reserve(list.size());
    for (const Device& d : list) ips.push_back(d.IP);
  }

  core::Context ctx;
  ReverseLookup lookup;
  std::vector<std::string> ips;
  // Room for every answer of both ways, so a worker never waits to send after the waiting side
  // has gone.
  std::shared_ptr<core::Channel<Named>> answers;

  std::mutex mu;
  std::condition_variable cv;         // the workers wait here for a record and a place
  std::condition_variable starterCv;  // the starter waits here for work without a worker
  std::uint64_t version = 0;          // bumped on every change either waits for
  bool closed = false;        // the waiting side has returned
  std::deque<size_t> ready;   // records whose look-up may start, in order
  size_t window = kSystemLookupWindow;
  struct Place {
    core::Clock::time_point until{};  // free once this has passed
    std::uint64_t holder = 0;
  };
  std::vector<Place> places = std::vector<Place>(kSystemLookupWindow);
  std::uint64_t starts = 0;  // look-ups started, also a place's holder token
  // The pace, once the system's look-up is the only way: every record made ready since paceFrom
  // is under way by paceBy.
  bool paced = false;
  core::Clock::time_point paceFrom{}, paceBy{};
  size_t pacedReady = 0, pacedStarts = 0;
  size_t threads = 0, idle = 0, starting = 0;

  // Under mu.
  void changedForWorkers() {
    ++version;
    cv.notify_all();
    starterCv.notify_one();
  }
  void changedForStarter() {
    ++version;
    starterCv.notify_one();
  }

  // A free place, or kNoPlace.
  size_t freePlace(core::Clock::time_point now) const {
    for (size_t k = 0; k < window; ++k)
      if (places[k].until <= now) return k;
    return kNoPlace;
  }
  size_t freePlaces(core::Clock::time_point now) const {
    size_t n = 0;
    for (size_t k = 0; k < window; ++k) n += places[k].until <= now ? 1 : 0;
    return n;
  }
  // Starts the pace calls for now, beyond the places.
  size_t pacedDue(core::Clock::time_point now) const {
    if (!paced || pacedStarts >= pacedReady) return 0;
    if (now >= paceBy) return pacedReady - pacedStarts;
    const double part = std::chrono::duration<double>(now - paceFrom).count() /
                        std::chrono::duration<double>(paceBy - paceFrom).count();
    const auto due = static_cast<size_t>(static_cast<double>(pacedReady) * std::max(0.0, part));
    return due > pacedStarts ? due - pacedStarts : 0;
  }
  // The next time after now that a place frees up or the pace calls for a start; max() when
  // nothing waits.
  core::Clock::time_point nextChange(core::Clock::time_point now) const {
    core::Clock::time_point t = core::Clock::time_point::max();
    if (ready.empty()) return t;
    for (size_t k = 0; k < window; ++k)
      if (places[k].until > now) t = std::min(t, places[k].until);
    if (paced && pacedStarts < pacedReady) {
      const double part = static_cast<double>(pacedStarts + 1) / static_cast<double>(pacedReady);
      const auto due = paceFrom + std::chrono::duration_cast<core::Clock::duration>(
                                      (paceBy - paceFrom) * part);
      if (due > now) t = std::min(t, due);
    }
    return t;
  }

  // Under mu: records become ready for the system's look-up; `alone` when it is now the only way.
  void open(const std::vector<size_t>& records, bool alone) {
    if (alone && !paced) {
      window = kSystemLookupWindow;
      if (const auto d = ctx.deadline()) {
        paced = true;
        paceFrom = core::Clock::now();
        paceBy = paceFrom + (*d - paceFrom) / 2;
      }
    }
    for (const size_t i : records) ready.push_back(i);
    if (paced) pacedReady += records.size();
    changedForWorkers();
  }

  // Under mu: waits for a record this worker may look up now, and takes it with a place (or
  // kNoPlace when the pace started it); false once the step is over.
  bool take(std::unique_lock<std::mutex>& lock, size_t& record, size_t& place,
            std::uint64_t& token) {
    for (;;) {
      if (closed || ctx.done()) return false;
      const auto now = core::Clock::now();
      if (!ready.empty()) {
        place = freePlace(now);
        if (place != kNoPlace || pacedDue(now) > 0) {
          record = ready.front();
          ready.pop_front();
          token = ++starts;
          if (paced) ++pacedStarts;
          if (place != kNoPlace) places[place] = {now + kSystemLookupHold, token};
          changedForStarter();
          return true;
        }
      }
      const std::uint64_t seen = version;
      ctx.waitUntil(lock, cv, nextChange(now), [&] { return version != seen || closed; });
    }
  }
};

// Looks up the records that are ready, one at a time, until the step is over.
void lookUpReady(const std::shared_ptr<LookupQueue>& q) {
  std::unique_lock<std::mutex> lock(q->mu);
  size_t i = 0, place = kNoPlace;
  std::uint64_t token = 0;
  for (;;) {
    ++q->idle;
    q->changedForStarter();
    const bool took = q->take(lock, i, place, token);
    --q->idle;
    if (!took) return;
    lock.unlock();
    q->answers->trySend({i, hostnameFromAnswer(q->lookup(q->ctx, q->ips[i])), false});
    lock.lock();
    if (place != kNoPlace && q->places[place].holder == token) q->places[place] = {};
  }
}

// Starts a worker whenever a record may be looked up and no idle worker is there to take it, up
// to kMaxLookupWorkers. Starting a thread can take a millisecond or more on a busy system; it
// happens here, never on the waiting side, so the step still ends on time.
void startWorkers(const std::shared_ptr<LookupQueue>& q) {
  std::unique_lock<std::mutex> lock(q->mu);
  for (;;) {
    // With every thread there may be, the workers carry on alone.
    if (q->closed || q->ctx.done() || q->threads >= kMaxLookupWorkers) return;
    const auto now = core::Clock::now();
    const size_t startable = std::min(q->ready.size(), q->freePlaces(now) + q->pacedDue(now));
    if (startable > q->idle + q->starting) {
      ++q->threads;
      ++q->starting;
      lock.unlock();
      try {
        core::startDetached(
            [q] {
              {
                std::lock_guard<std::mutex> g(q->mu);
                --q->starting;
              }
              lookUpReady(q);
            },
            kLookupStackBytes);
      } catch (const std::system_error&) {
        lock.lock();
        --q->starting;
        lock.unlock();
        lookUpReady(q);  // out of threads: this starter becomes one more worker
        return;
      }
      lock.lock();
      continue;
    }
    // Records the idle workers are about to take: wait until they have.
    const auto until = startable > 0 ? core::Clock::time_point::max() : q->nextChange(now);
    const std::uint64_t seen = q->version;
    q->ctx.waitUntil(lock, q->starterCv, until, [&] { return q->version != seen || q->closed; });
  }
}

// Starts the thread that starts the system's look-up workers; false when it could not start.
bool startSystemLookups(const std::shared_ptr<LookupQueue>& q) {
  try {
    core::startDetached([q] { startWorkers(q); }, kLookupStackBytes);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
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
          q->answers->trySend({i, hostnameFromAnswer(names), true});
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

// Tells the system's look-up workers that the step is over, however it ends.
struct CloseWhenDone {
  std::shared_ptr<LookupQueue> q;
  ~CloseWhenDone() {
    std::lock_guard<std::mutex> g(q->mu);
    q->closed = true;
    q->changedForWorkers();
  }
};

}  // namespace

void annotateHostnames(const core::Context& ctx, std::vector<Device>& list,
                       const ReverseLookup& lookup, const std::vector<core::Peer>& dnsServers) {
  if (list.empty()) return;
  auto q = std::make_shared<LookupQueue>(ctx, lookup, list);
  const CloseWhenDone closer{q};
  const bool system = startSystemLookups(q);
  const PTRLookups dns(q, dnsServers);
  if (!system && !dns.started()) return;  // no thread at all: no names
  // Per record: whether our questions and the system's look-up have yet to answer, and whether
  // the system's look-up has been asked for.
  struct Open {
    bool dns, system, asked;
  };
  std::vector<Open> open(list.size(), {dns.started(), system, false});
  // Hands the system's look-up the records that still wait for it.
  const auto openSystem = [&](std::vector<size_t> records, bool alone) {
    for (const size_t i : records) open[i].asked = true;
    std::lock_guard<std::mutex> g(q->mu);
    if (!alone) q->window = std::min(q->window, kSystemLookupWindowBesideDNS);
    q->open(records, alone);
  };
  bool alone = !dns.started();
  if (system) {
    std::vector<size_t> all;
    if (alone) {
      all.resize(list.size());
      std::iota(all.begin(), all.end(), size_t{0});
    }
    openSystem(std::move(all), alone);
  }
  // Records that still wait for our questions' answer, and when they count as silent.
  size_t awaitingDNS = dns.started() ? list.size() : 0;
  auto silentAt = core::Clock::now() + 2 * kDNSSilence;
  // Only this thread writes to the list, and only while it waits, so a late answer changes
  // nothing.
  for (size_t left = list.size(); left > 0;) {
    const bool watch = !alone && awaitingDNS > 0;
    std::optional<Named> a = q->answers->receiveUntil(
        ctx, watch ? silentAt : core::Clock::time_point::max());
    if (!a) {
      if (ctx.done()) return;  // the budget ended; whoever is still looking is abandoned
      // Our questions have gone silent: the system's look-up for every record still open.
      alone = true;
      std::vector<size_t> rest;
      for (size_t i = 0; i < open.size(); ++i)
        if (open[i].system && !open[i].asked) rest.push_back(i);
      if (system) openSystem(std::move(rest), true);
      continue;
    }
    if (a->dns) silentAt = core::Clock::now() + kDNSSilence;
    Open& o = open[a->index];
    if (!o.dns && !o.system) continue;  // settled already
    if (o.dns && (a->dns || !a->hostname.empty())) --awaitingDNS;
    if (a->hostname.empty()) {
      (a->dns ? o.dns : o.system) = false;
      if (o.system && !o.asked) openSystem({a->index}, alone);
      if (o.dns || o.system) continue;
    }
    list[a->index].Hostname = std::move(a->hostname);
    o = {false, false, o.asked};
    --left;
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
