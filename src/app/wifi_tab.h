// The Wi-Fi tab: a live meter of the link where the user stands, its history strip, the
// connection details and the location-permission banner. Exposed in pieces for the tests; the
// program only calls wifiTab (tabs.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/platform_words.h"
#include "app/system_settings.h"
#include "core/context.h"
#include "toolkit/toolkit.h"
#include "wifi/wifi.h"

namespace pelloran::app {

inline constexpr std::size_t kHistoryLength = 30;
inline constexpr std::size_t kDetailRows = 9;
inline constexpr core::Clock::duration kSamplePeriod = std::chrono::seconds(2);

// The caption cell of the details form: bold, 13, text colour, no wrapping.
std::shared_ptr<tk::Text> boldLabel(std::string text);
// An empty strip bar: the border colour at alpha 80.
tk::Color barEmpty();

// One bar of the history strip. It counts its repaints, so a steady link can be seen to cost
// nothing.
class StripBar : public tk::Rectangle {
 public:
  static std::shared_ptr<StripBar> create();
  void repaint(tk::Color fill);
  int repaints() const { return repaints_; }

 private:
  int repaints_ = 0;
};

using UpdateBanner = std::function<void(wifi::LocationStatus)>;

struct PermissionBanner {
  tk::ObjectPtr banner;
  UpdateBanner updateBanner;
};

// Opens a settings page of the system by its address (the words' locationSettings).
using OpenSettings = std::function<void(const std::string& uri)>;

// Built hidden, body empty, both buttons visible; both buttons open the location settings with
// `open`. The window is not used; words must outlive the banner.
PermissionBanner buildPermissionBanner(const std::shared_ptr<tk::Window>& window,
                                       const PlatformWords& words = platformWords(),
                                       OpenSettings open = openSystemSettings);

// Touched only on the event-loop thread, so no lock.
struct WifiRenderState {
  std::vector<wifi::Sample> history;  // oldest first, at most kHistoryLength
  std::array<std::int64_t, kHistoryLength> lastTiers;
  std::array<std::shared_ptr<StripBar>, kHistoryLength> bars;
  std::shared_ptr<tk::Text> headline;
  std::shared_ptr<tk::Label> advice;
  std::array<std::shared_ptr<tk::Label>, kDetailRows> values;
  UpdateBanner updateBanner;
  const PlatformWords* words = &platformWords();
};

// Shows one sample; event-loop thread only.
void renderSample(WifiRenderState& state, wifi::Sample s);

std::string orDash(std::string s);
tk::Color tierColour(std::int64_t tier);
std::int64_t barTier(const wifi::Sample& s);
std::string formatPing(const wifi::Sample& s);
std::string formatLoss(const wifi::Sample& s);
std::string formatSignal(const wifi::Sample& s);
std::string formatLinkSpeed(const wifi::Sample& s);
std::string formatChannel(const wifi::Sample& s);
std::string formatAPs(const wifi::Sample& s);
// The raw code is named only when the platform reported one.
std::string formatLocationStatus(wifi::LocationStatus status, std::optional<std::int64_t> raw,
                                 const PlatformWords& words = platformWords());

// ---- sampling ----

using CaptureFn = std::function<wifi::Sample(const core::Context&)>;
using RenderFn = std::function<void(wifi::Sample)>;

// When the ticker next fires. Ticks fall on a fixed grid; one that falls due while the worker
// is busy waits for it, the ones after it are dropped.
class TickSchedule {
 public:
  TickSchedule(core::Clock::time_point start, core::Clock::duration period)
      : next_(start + period), period_(period) {}
  core::Clock::time_point next() const { return next_; }
  bool due(core::Clock::time_point now) const { return now >= next_; }
  // Takes the pending tick at `now`; the next one is the first grid point after now.
  void take(core::Clock::time_point now);

 private:
  core::Clock::time_point next_;
  core::Clock::duration period_;
};

// Takes a sample at once, then one on every tick until ctx ends; each goes to render through
// tk::runOnMain as its own copy. Returns the worker's thread: the program detaches it (it
// samples for the life of the process), tests cancel ctx and join it.
std::thread startSampler(core::Context ctx, CaptureFn capture, core::Clock::duration period,
                         RenderFn render);

// The tab's widget tree and render state, without a worker.
struct WifiTabView {
  tk::ObjectPtr root;
  std::shared_ptr<WifiRenderState> state;
};
WifiTabView buildWifiTabView(const std::shared_ptr<tk::Window>& window,
                             const PlatformWords& words = platformWords(),
                             OpenSettings open = openSystemSettings);

// The tree plus its running worker (wifiTab with the capture, context and period given).
struct WifiTab {
  WifiTabView view;
  std::thread sampler;
};
WifiTab buildWifiTab(const std::shared_ptr<tk::Window>& window, core::Context ctx,
                     CaptureFn capture, core::Clock::duration period);

}  // namespace pelloran::app
