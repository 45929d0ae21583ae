// The program's whole window with every tab filled with the longest texts it can show, for
// tests of the window at its smallest.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/devices_tab.h"
#include "app/internet_tab.h"
#include "app/shell.h"
#include "app/wifi_tab.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace pelloran::testing {

// The longest suggestion the DNS benchmark can write: the current resolvers' time stays under
// the 800 ms query deadline, and every public service can be the winner.
inline std::string longestDNSSuggestion() {
  // Keeps the suggestion with the largest width as drawn at size 12 in the italic face, the look
  // the DNS card gives its suggestion. Letters differ in width, so the widest text need not be the
  // one with the most characters.
  std::string widest;
  float widestWidth = 0;
  // Three times just under 800, 100 and 10, plus 22 more from the loop (10, 47, 84 and so on up to
  // 787). This gives 25 times, so the suggestion is tried with numbers of one, two and three
  // digits.
  std::vector<double> times = {799.6, 99.6, 9.6};
  for (double t = 10; t < 800; t += 37) times.push_back(t);
  // Every provider is paired with every current time and every best time: 25 × 25 = 625
  // suggestions per provider.
  for (const auto& winner : network::dnsProviderTable)
    for (double current : times)
      for (double best : times) {
        network::DNSResult r;
        // Only the two times and the winning provider change from one call to the next. The
        // current resolver's label and its one server stay fixed.
        r.Current = {"Current (10.0.0.1)", {"10.0.0.1"}, current, 0};
        r.Candidates = {{winner.Provider, winner.Servers, best, 0}};
        const std::string s = network::suggestionFor(r);
        const float w = tk::text::measure(s, 12, tk::FontFace::Italic).width;
        if (w > widestWidth) {
          widest = s;
          widestWidth = w;
        }
      }
  // Stays empty only if no suggestion measured wider than zero, because the comparison is strict.
  return widest;
}

// Every tab filled with the longest texts it can show: long host and device names, the longest
// Wi-Fi values, every DNS row with the suggestion.
struct FullWindow {
  std::shared_ptr<tk::Window> window;
  std::shared_ptr<tk::AppTabs> tabs;
  std::shared_ptr<app::InternetTab> internetTab;
  std::shared_ptr<app::WifiRenderState> wifiState;
  std::shared_ptr<tk::VBox> deviceList;

  // location is copied into the Wi-Fi sample, so a test can build the window with another location
  // status. It defaults to granted.
  explicit FullWindow(wifi::LocationStatus location = wifi::LocationGranted) {
    window = tk::App::create(app::kAppID)->newWindow(app::kWindowTitle);
    window->setMinimumSize(app::kWindowMinSize);  // as main sets it
    // sync runs each job at once on the calling thread. The scans below therefore return inside
    // create and buildDevicesTab, and only the work they post to the main queue is left for
    // drainMainQueue.
    auto sync = [](std::function<void()> job) { job(); };

    auto wifi = app::buildWifiTabView(window);
    wifi::Sample s;
    s.Connected = true;
    s.SSID = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";  // 32 of the widest letter
    s.RSSIdBm = -81;
    s.LinkSpeedMbps = 2402;
    s.Channel = 149;
    s.Band = "5 GHz";
    s.GatewayIP = "192.168.100.254";
    s.GatewayPingMs = 1234;
    s.GatewayLossPct = 100;
    s.APsOnChannel = 12;
    s.LocationStatus = location;
    s.LocationStatusRaw = 2;
    app::renderSample(*wifi.state, s);
    wifiState = wifi.state;

    // A fixed result: 799 ms latency and DNS times, just under the 800 ms deadline named above, an
    // endpoint host too long to fit, and every provider in the table as a DNS row.
    auto internet = app::InternetTab::create(
        [](const core::Context&) {
          auto r = std::make_shared<network::Result>();
          r->Speed = std::make_shared<network::SpeedResult>(
              network::SpeedResult{125'000'000'000, 125'000'000'000, {}, "x"});
          auto lat = std::make_shared<network::LatencyResult>();
          lat->Anchors = {{"a-very-long-endpoint-host-name.with.many.labels.example.com", 443, 799,
                           799, 799, 0.8},
                          {"b.example", 443, 10, 12, 15, 0}};
          lat->MedianMS = 799;
          lat->JitterMS = 799;
          r->Latency = lat;
          auto dns = std::make_shared<network::DNSResult>();
          dns->Current = {"Current (255.255.255.255)", {"255.255.255.255"}, 799, 0};
          for (const auto& row : network::dnsProviderTable)
            dns->Candidates.push_back({row.Provider, row.Servers, 111, 0});
          dns->Best = "Cloudflare";
          // The widest suggestion found above, so the DNS card has to wrap the longest text it can
          // be given.
          dns->SuggestedFix = longestDNSSuggestion();
          r->DNS = dns;
          return r;
        },
        sync);
    internetTab = internet.tab;
    // run hands the scan to sync, which finishes it at once. Draining then applies the completion,
    // so the cards hold the results before the tabs are put together.
    internet.tab->run();
    tk::detail::drainMainQueue();

    auto devices = app::buildDevicesTab(
        [](const core::Context&) {
          lanscan::Device router, self, other;
          router.IP = "192.168.100.1";
          router.MAC = "aa:bb:cc:dd:ee:01";
          router.Vendor = "A Vendor With A Very Long Registered Company Name, Incorporated";
          self.IP = "192.168.100.100";
          self.MAC = "aa:bb:cc:dd:ee:64";
          self.Hostname = "a-very-long-host-name-given-by-the-owner-of-this-machine";
          self.IsSelf = true;
          other.IP = "192.168.100.200";
          other.MAC = "aa:bb:cc:dd:ee:c8";
          other.Vendor = router.Vendor;
          other.Services =
              "_airplay._tcp., _raop._tcp., _companion-link._tcp., _smb._tcp., "
              "_printer._tcp.";
          return std::vector<lanscan::Device>{router, self, other};
        },
        sync);
    // Same order as for the Internet tab: the scan ran during buildDevicesTab, and draining fills
    // the list with its three devices.
    tk::detail::drainMainQueue();
    deviceList = devices.list;

    // The Internet tab is at index 1, the index the DNS wrapping test selects.
    tabs = tk::AppTabs::create(
        {{"Wi-Fi", wifi.root}, {"Internet speed", internet.root}, {"My Network", devices.root}});
    // The header and footer are part of the content, so a layout at the window's minimum size
    // leaves the tabs only the space that is left between them.
    window->setContent(app::windowContent(app::headerBar(), app::footerBar(), tabs));
  }
};

}  // namespace pelloran::testing
