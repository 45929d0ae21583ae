// The My Network tab: one row per device found on the local network, rescanned on request.
// Exposed in pieces for the tests; the program only calls devicesTab (tabs.h).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform_words.h"
#include "core/context.h"
#include "lanscan/lanscan.h"
#include "toolkit/toolkit.h"

namespace pelloran::app {

inline constexpr core::Clock::duration kScanTimeout = std::chrono::seconds(4);
// Reading the default gateway's address has this long of its own, before the scan starts.
inline constexpr core::Clock::duration kGatewayReadTimeout = std::chrono::seconds(2);

// ---- one device row --------------------------------------------------------------------------

// This machine's row is tinted; every other row is the surface colour.
tk::Color rowBackground(lanscan::Device d);
// "ip · mac · vendor", then the advertised services (cut at 60 bytes) after a wider dot.
std::string devicedSubline(lanscan::Device d);
// The device at the default gateway's address; when no gateway is known (empty, or not an
// address), a guess: a last address part of exactly "1" or "254", compared as text.
bool isRouter(lanscan::Device d, std::string_view gateway = {});
// One emoji guessed from role, services, name and vendor.
std::string iconForDevice(lanscan::Device d, std::string_view gateway = {});
// What the chip calls a device that is neither this machine nor the router.
std::string deviceCategory(lanscan::Device d);
// The label in capitals over a rounded rectangle of the fill colour.
tk::ObjectPtr chipWidget(std::string_view label, tk::Color fill);
// The chip for this machine, the router or an advertising device; a flexible spacer otherwise.
tk::ObjectPtr buildChip(lanscan::Device d, const PlatformWords& words = platformWords(),
                        std::string_view gateway = {});
// Icon, name over subline, chip, on the row's background.
tk::ObjectPtr deviceRow(lanscan::Device d, const PlatformWords& words = platformWords(),
                        std::string_view gateway = {});

// Upper-cases UTF-8 text: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters (ß gives
// "SS"); everything else is kept as it is.
std::string upperCase(std::string_view utf8);

// ---- the tab ---------------------------------------------------------------------------------

// The status line after a scan, by the number of devices found.
std::string summaryText(const std::vector<lanscan::Device>& devices);

using ScanFn = std::function<std::vector<lanscan::Device>(const core::Context&)>;
// The default gateway's address, read on the scan's worker; empty when there is none.
using GatewayFn = std::function<std::string(const core::Context&)>;
// Runs one scan worker's job on a thread of its own. The program detaches it; tests keep the
// threads to join them.
using SpawnFn = std::function<void(std::function<void()>)>;

// The tab's widgets, for the tests; startScan is what the button calls.
struct DevicesTabView {
  tk::ObjectPtr root;
  std::shared_ptr<tk::Text> status;
  std::shared_ptr<tk::Button> button;
  std::shared_ptr<tk::VBox> list;
  std::function<void()> startScan;
};

// Builds the tab and starts its first scan (devicesTab with the scan and spawner given). Without
// a gateway read, routers are guessed from their addresses.
DevicesTabView buildDevicesTab(ScanFn scan, SpawnFn spawn,
                               const PlatformWords& words = platformWords(),
                               GatewayFn gateway = {});

// Replaces the rows (or the empty-state label) and the status; event-loop thread only.
void renderDevices(tk::VBox& list, tk::Text& status, const std::vector<lanscan::Device>& devices,
                   const PlatformWords& words = platformWords(), std::string_view gateway = {});

}  // namespace pelloran::app
