// The device record and its operations, and the scan's entry points.
#include "lanscan/lanscan.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>

#include "lanscan/helpers.h"
#include "lanscan/oui/oui.h"
#include "lanscan/scan.h"

namespace pelloran::lanscan {

std::vector<Device> Scan(const core::Context& ctx) {
  return platformScan(ctx);
}

std::string VendorForMAC(std::string_view mac) {
  return std::string(oui::Vendor(mac));
}

std::string Device::DisplayName() const {
  // The host name is text from the network: shown only cleaned, and never when it would read as
  // an address (another device's, as like as not).
  if (!Hostname.empty()) {
    std::string name = cleanHostText(Hostname);
    if (!name.empty() && !looksLikeIPv4(name)) return name;
  }
  if (Vendor.empty()) return IP;
  if (MAC.empty()) return Vendor;
  // The tail after the last colon of the MAC less its last three bytes: the last two octets.
  const std::string_view head =
      std::string_view(MAC).substr(0, MAC.size() < 3 ? 0 : MAC.size() - 3);
  const size_t k = head.rfind(':');
  if (k == std::string_view::npos) return Vendor;
  return Vendor + " " + MAC.substr(k + 1);
}

Device mergeDevice(Device first, const Device& later) {
  const auto fill = [](std::string& mine, const std::string& theirs) {
    if (mine.empty()) mine = theirs;
  };
  fill(first.IP, later.IP);
  fill(first.Interface, later.Interface);
  fill(first.Hostname, later.Hostname);
  fill(first.Services, later.Services);
  fill(first.Vendor, later.Vendor);
  first.IsSelf = first.IsSelf || later.IsSelf;
  const auto zero = std::chrono::system_clock::time_point{};
  if (later.LastSeen != zero && (first.LastSeen == zero || first.LastSeen < later.LastSeen))
    first.LastSeen = later.LastSeen;
  return first;
}

namespace {

// ipLess on addresses parsed beforehand.
bool ipKeyLess(const std::optional<IPv4Octets>& x, std::string_view a,
               const std::optional<IPv4Octets>& y, std::string_view b) {
  if (!x || !y) return a < b;
  return *x < *y;
}

}  // namespace

bool ipLess(std::string_view a, std::string_view b) {
  return ipKeyLess(parseIPv4(a), a, parseIPv4(b), b);
}

std::vector<Device> dedupeAndSort(const std::vector<Device>& list) {
  std::map<std::string, Device> held;
  std::vector<Device> withoutMAC;
  for (const Device& d : list) {
    if (d.MAC.empty()) {
      withoutMAC.push_back(d);
      continue;
    }
    const auto [it, fresh] = held.try_emplace(d.MAC, d);
    if (!fresh) it->second = mergeDevice(std::move(it->second), d);
  }
  std::vector<Device> merged;
  merged.reserve(held.size() + withoutMAC.size());
  for (auto& [mac, d] : held) merged.push_back(std::move(d));
  for (Device& d : withoutMAC) merged.push_back(std::move(d));
  // Each address is parsed once, not at every comparison. Merge-based, so a comparator that
  // mixes numeric and text order can never step outside the list.
  std::vector<std::optional<IPv4Octets>> keys;
  keys.reserve(merged.size());
  for (const Device& d : merged) keys.push_back(parseIPv4(d.IP));
  std::vector<size_t> order(merged.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
    return ipKeyLess(keys[i], merged[i].IP, keys[j], merged[j].IP);
  });
  std::vector<Device> out;
  out.reserve(merged.size());
  for (size_t i : order) out.push_back(std::move(merged[i]));
  return out;
}

}  // namespace pelloran::lanscan
