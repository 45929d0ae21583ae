// The program's window with its Wi-Fi tab fed by a made-up capture, for the Wi-Fi readings no
// sandbox can produce (no radio here):
//   wifi_states unread-signal   connected, the adapter reports no signal level
//   wifi_states refused         the system refuses the link's details (Windows words)
// Each sample is the same. A tap on a button of the permission banner prints "opened <address>"
// on stdout instead of opening anything.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/shell.h"
#include "app/tabs.h"
#include "app/wifi_tab.h"

namespace {

using namespace pelloran;

wifi::Sample unreadSignal() {
  wifi::Sample s;
  s.Connected = true;
  s.SSID = "Home";
  s.LinkSpeedMbps = 866;
  s.Channel = 36;
  s.Band = "5 GHz";
  s.GatewayIP = "10.77.0.1";
  s.GatewayPingMs = 3;
  s.APsOnChannel = 2;
  return s;
}

// As the capture leaves it when both WLAN calls are refused.
wifi::Sample refused() {
  wifi::Sample s;
  s.GatewayIP = "10.77.0.1";
  s.GatewayPingMs = 3;
  s.LocationStatus = wifi::LocationDenied;
  s.LocationStatusRaw = 5;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const bool isRefused = argc == 2 && std::strcmp(argv[1], "refused") == 0;
  if (argc != 2 || (!isRefused && std::strcmp(argv[1], "unread-signal") != 0)) {
    std::fprintf(stderr, "usage: wifi_states unread-signal|refused\n");
    return 2;
  }
  const auto [application, window] = app::newMainWindow();

  const app::PlatformWords& words = isRefused ? app::kWindowsWords : app::platformWords();
  auto view = app::buildWifiTabView(window, words, [](const std::string& uri) {
    std::printf("opened %s\n", uri.c_str());
    std::fflush(stdout);
  });
  const wifi::Sample sample = isRefused ? refused() : unreadSignal();
  auto sampler = app::startSampler(
      core::Context::background(), [sample](const core::Context&) { return sample; },
      app::kSamplePeriod, [st = view.state](wifi::Sample s) { app::renderSample(*st, s); });
  sampler.detach();

  auto tabs = tk::AppTabs::create({{"Wi-Fi", view.root},
                                   {"Internet speed", app::internetTab(window)},
                                   {"My Network", app::devicesTab(window)}});
  window->setContent(app::windowContent(app::headerBar(), app::footerBar(), tabs));
  const bool shown = window->showAndRun();
  std::quick_exit(shown ? 0 : 1);
}
