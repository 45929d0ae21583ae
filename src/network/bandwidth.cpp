// The sample's timing, the deltas and ranking, and the product table; the snapshots themselves
// come from bandwidth_<platform>.cpp.
#include "network/bandwidth.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/text.h"

namespace pelloran::network {
namespace {

// Keys are normalised executable names: lower case, with no .exe or .app ending. Several keys can
// name one product.
constexpr detail::ProductName kProducts[] = {
    {"obs", "OBS Studio"},
    {"obs64", "OBS Studio"},
    {"edge", "Microsoft Edge"},
    {"msedge", "Microsoft Edge"},
    {"zoom", "Zoom"},
    {"zoomus", "Zoom"},
    {"slack", "Slack"},
    {"steam", "Steam"},
    {"steamservice", "Steam"},
    {"teams", "Microsoft Teams"},
    {"msteams", "Microsoft Teams"},
    {"ms-teams", "Microsoft Teams"},
    {"chrome", "Google Chrome"},
    {"google chrome", "Google Chrome"},
    {"icloud", "iCloud Drive"},
    {"safari", "Safari"},
    {"discord", "Discord"},
    {"drivefs", "Google Drive"},
    {"googledrive", "Google Drive"},
    {"googledrivefs", "Google Drive"},
    {"dropbox", "Dropbox"},
    {"spotify", "Spotify"},
    {"wuauclt", "Windows Update"},
    {"trustedinstaller", "Windows Update"},
    {"windowsupdatebox", "Windows Update"},
    {"firefox", "Firefox"},
    {"bzbackup", "Backblaze"},
    {"backblaze", "Backblaze"},
    {"onedrive", "Microsoft OneDrive"},
    {"carbonite", "Carbonite"},
    {"carboniteservice", "Carbonite"},
    {"battle.net", "Battle.net"},
    {"creativecloud", "Adobe Creative Cloud"},
    {"creative cloud", "Adobe Creative Cloud"},
    {"creative cloud helper", "Adobe Creative Cloud"},
    {"softwareupdated", "Apple Software Update"},
    {"epicgameslauncher", "Epic Games Launcher"},
};

// The map is built once, on first call. Its string_views point into constant literals, so they
// stay valid. If a key appeared twice, emplace would keep the first entry.
const std::unordered_map<std::string_view, std::string_view>& productTable() {
  static const std::unordered_map<std::string_view, std::string_view> table = [] {
    std::unordered_map<std::string_view, std::string_view> t;
    for (const auto& [key, product] : kProducts) t.emplace(key, product);
    return t;
  }();
  return table;
}

// These are matched against FriendlyName's result, so each entry must spell a product exactly as
// kProducts does.
constexpr std::string_view kPauseable[] = {
    "Dropbox",
    "Backblaze",
    "Carbonite",
    "Google Drive",
    "iCloud Drive",
    "Microsoft OneDrive",
    "Adobe Creative Cloud",
};

// Lower case for matching ASCII keys: ASCII letters, plus the two letters outside ASCII whose
// lower case is an ASCII letter (KELVIN SIGN and I WITH DOT ABOVE). Other characters cannot match
// a key, so they stay as they are.
std::string lowerForKeys(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The substr comparison rejects a cut-short sequence at the end. i += 2 skips the remaining
    // bytes of the three-byte sequence.
    if (c == 0xE2 && s.substr(i, 3) == "\xE2\x84\xAA") {  // U+212A
      out += 'k';
      i += 2;
    } else if (c == 0xC4 && s.substr(i, 2) == "\xC4\xB0") {  // U+0130
      out += 'i';
      i += 1;
    } else if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A counter that went down counts as 0 rather than wrapping to a huge number.
std::uint64_t delta(std::uint64_t before, std::uint64_t after) {
  return after < before ? 0 : after - before;
}

std::uint64_t total(const ProcessBW& p) {
  return p.BytesIn + p.BytesOut;
}

}  // namespace

// An unknown executable gives an empty string, not the input name.
std::string FriendlyName(std::string_view exe) {
  const auto& table = productTable();
  const auto it = table.find(detail::normaliseExecutable(exe));
  return it == table.end() ? std::string() : std::string(it->second);
}

// An unknown executable's empty product is not in kPauseable, so it gives false.
bool IsPauseable(std::string_view exe) {
  const std::string product = FriendlyName(exe);
  return std::find(std::begin(kPauseable), std::end(kPauseable), product) != std::end(kPauseable);
}

BandwidthOutcome MeasureBandwidth(const core::Context& ctx) {
  return detail::measureBandwidth(ctx, snapshotIO, kBandwidthWindow);
}

namespace detail {

std::span<const ProductName> productNames() {
  return kProducts;
}

// For example, "  Dropbox.EXE " is trimmed, lowered and loses ".exe", giving "dropbox".
// "Foo.app.exe" gives "foo".
std::string normaliseExecutable(std::string_view exe) {
  std::string name = lowerForKeys(core::trim(exe));
  if (core::endsWith(name, ".exe")) name.resize(name.size() - 4);
  if (core::endsWith(name, ".app")) name.resize(name.size() - 4);
  return name;
}

std::vector<ProcessBW> rankProcesses(const Snapshot& first, const Snapshot& second) {
  std::vector<ProcessBW> named, unnamed;
  // Only PIDs present in both snapshots are ranked. A process that started or ended during the
  // window is dropped.
  for (const auto& [pid, now] : second) {
    const auto before = first.find(pid);
    if (before == first.end()) continue;
    ProcessBW row;
    row.PID = pid;
    row.Name = now.name;
    row.BytesIn = delta(before->second.io.ReadTransferCount, now.io.ReadTransferCount);
    row.BytesOut = delta(before->second.io.WriteTransferCount, now.io.WriteTransferCount);
    // Processes that moved no bytes never take a place.
    if (total(row) == 0) continue;
    // Rows with a product name go ahead of unnamed ones, whatever their byte counts.
    row.Friendly = FriendlyName(row.Name);
    row.Pauseable = IsPauseable(row.Name);
    (row.Friendly.empty() ? unnamed : named).push_back(std::move(row));
  }
  const auto busiest = [](const ProcessBW& a, const ProcessBW& b) { return total(a) > total(b); };
  std::sort(named.begin(), named.end(), busiest);
  std::sort(unnamed.begin(), unnamed.end(), busiest);
  std::vector<ProcessBW> top = std::move(named);
  for (auto& row : unnamed) {
    if (top.size() >= kBandwidthTop) break;
    top.push_back(std::move(row));
  }
  if (top.size() > kBandwidthTop) top.resize(kBandwidthTop);
  return top;
}

BandwidthOutcome measureBandwidth(const core::Context& ctx, const SnapshotFn& snapshot,
                                  core::Clock::duration window) {
  SnapshotResult first = snapshot();
  if (first.err) return {nullptr, first.err->wrapped("first snapshot")};
  // A cut-short wait reports the context's error, or kCanceled when the context has none.
  if (!core::sleepFor(ctx, window)) {
    return {nullptr, ctx.err() ? ctx.err() : core::fail(core::kCanceled)};
  }
  SnapshotResult second = snapshot();
  if (second.err) return {nullptr, second.err->wrapped("second snapshot")};

  auto res = std::make_shared<BandwidthResult>();
  // The window is truncated to whole seconds. SampleStart is reckoned back from the time after the
  // second snapshot, so it is approximate.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(window);
  res->SampleStart = std::chrono::system_clock::now() - seconds;
  res->SampleEnd = std::chrono::system_clock::now();
  char heuristic[128];
  std::snprintf(heuristic, sizeof heuristic,
                "Per-process delta over %ds via PROCESS_IO_COUNTERS. Combines disk + network I/O.",
                static_cast<int>(seconds.count()));
  res->Heuristic = heuristic;
  res->Top = rankProcesses(first.processes, second.processes);
  // On success a result is returned with no failure.
  return {std::move(res), std::nullopt};
}

}  // namespace detail

}  // namespace pelloran::network
