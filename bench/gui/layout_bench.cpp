// The cost of one frame of the window's own work, without a display: what the loop does for a
// frame (the change check, the minimum size for the window limits, the layout at 780 x 660, and
// painting the whole tree) on the real tabs, into a painter that only counts. The GPU's part and
// ImGui's vertex building are not in it. Reference: the frame budgets the window is held to
// (1 ms for a frame of the running Internet tab, 16 ms and 50 ms for the My Network tab with
// 1,500 and 10,000 devices), printed as "of budget", the CPU time of a frame over its budget.
// Besides: text::wrap of a long paragraph, to show how wrapping grows with the text.
//
//   build/default/bench/gui/layout_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cstdio>
#include <ctime>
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
#include "ui/theme.h"

namespace {

using namespace pelloran;

// Counts the calls and keeps nothing, so the figure is the tree's own cost.
class CountingPainter final : public tk::Painter {
 public:
  long calls = 0;
  void fillRect(tk::Rect, tk::Color, float) override { ++calls; }
  void strokeRect(tk::Rect, tk::Color, float, float) override { ++calls; }
  void gradient(tk::Rect, tk::Color, tk::Color, float) override { ++calls; }
  void text(tk::Position, std::string_view, float, tk::FontFace, tk::Color) override { ++calls; }
  void emoji(tk::Rect, char32_t) override { ++calls; }
  void image(tk::Rect, const std::shared_ptr<const tk::Resource>&) override { ++calls; }
  void pushClip(tk::Rect) override {}
  void popClip() override {}
  double now() const override { return time; }
  void animate(tk::Rect) override {}
  double time = 0;
};

lanscan::Device deviceNumber(int i) {
  static const char* const kVendors[] = {
      "Apple, Inc.", "Samsung Electronics Co.,Ltd", "Espressif Inc.", "", "Intel Corporate",
      "Sonos, Inc.", "Amazon Technologies Inc."};
  static const char* const kServices[] = {
      "", "", "_airplay._tcp., _raop._tcp.", "", "_googlecast._tcp.", "_printer._tcp., _ipp._tcp."};
  lanscan::Device d;
  d.IP = "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
         std::to_string(i % 256);
  char mac[18];
  std::snprintf(mac, sizeof mac, "aa:bb:%02x:%02x:%02x:%02x", i >> 24 & 0xFF, i >> 16 & 0xFF,
                i >> 8 & 0xFF, i & 0xFF);
  d.MAC = mac;
  d.Vendor = kVendors[i % 7];
  if (i % 3 == 0) d.Hostname = "host-" + std::to_string(i) + ".home.example";
  d.Services = kServices[i % 6];
  d.IsSelf = i == 5;
  return d;
}

// The program's window, built as main builds it, with the tab `selected` in front.
struct Window {
  std::shared_ptr<tk::Window> window;
  std::shared_ptr<tk::AppTabs> tabs;
  std::shared_ptr<app::InternetTab> internet;
  app::DevicesTabView deviceView;
  std::vector<std::function<void()>> parked;  // workers that never run

  Window(int selected, int devices) {
    tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
    window = tk::App::create(app::kAppID)->newWindow(app::kWindowTitle);
    auto wifi = app::buildWifiTabView(window);
    const wifi::Sample s{.Time = {},
                         .Connected = true,
                         .SSID = "Home network",
                         .BSSID = {},
                         .RSSIdBm = -58,
                         .LinkSpeedMbps = 866,
                         .Channel = 36,
                         .Band = "5 GHz",
                         .GatewayIP = "192.168.1.1",
                         .GatewayPingMs = 3};
    for (int i = 0; i < 30; ++i) app::renderSample(*wifi.state, s);

    // A test that is running: its worker is parked and never ends.
    auto park = [this](std::function<void()> job) { parked.push_back(std::move(job)); };
    auto net = app::InternetTab::create([](const core::Context&) { return nullptr; }, park);
    internet = net.tab;
    internet->run();

    std::vector<lanscan::Device> list;
    for (int i = 0; i < devices; ++i) list.push_back(deviceNumber(i));
    deviceView = app::buildDevicesTab([list](const core::Context&) { return list; },
                                      [](std::function<void()> job) { job(); });
    tk::detail::drainMainQueue();

    tabs = tk::AppTabs::create(
        {{"Wi-Fi", wifi.root}, {"Internet speed", net.root}, {"My Network", deviceView.root}});
    tabs->select(selected);
    window->setContent(app::windowContent(app::headerBar(), app::footerBar(), tabs));
    tk::detail::takeRedrawRequest();
  }
};

// One frame as the loop draws it while something animates.
void frame(Window& w, CountingPainter& p) {
  const auto& root = w.window->content();
  benchmark::DoNotOptimize(root->changedInView());
  benchmark::DoNotOptimize(w.window->minSize());
  w.window->layoutFor(app::kWindowSize);
  root->paint(p);
  p.time += 1.0 / 30;
}

// CPU seconds of this thread.
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void runFrames(benchmark::State& state, int tab, int devices, double budgetMs) {
  Window w(tab, devices);
  CountingPainter p;
  frame(w, p);  // the first frame measures everything once
  const long before = p.calls;
  const double started = cpuSeconds();
  for (auto _ : state) frame(w, p);
  const double perFrame = (cpuSeconds() - started) / static_cast<double>(state.iterations());
  state.counters["of budget"] = perFrame * 1000 / budgetMs;
  state.counters["draw calls/frame"] =
      static_cast<double>(p.calls - before) / static_cast<double>(state.iterations());
}

void BM_FrameInternetTabRunning(benchmark::State& state) {
  runFrames(state, 1, 3, 1);
}
BENCHMARK(BM_FrameInternetTabRunning)->Unit(benchmark::kMicrosecond);

// No budget of its own: the Internet tab's is used.
void BM_FrameWifiTab(benchmark::State& state) {
  runFrames(state, 0, 3, 1);
}
BENCHMARK(BM_FrameWifiTab)->Unit(benchmark::kMicrosecond);

void BM_FrameMyNetwork(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  runFrames(state, 2, n, n <= 1500 ? 16 : 50);
}
BENCHMARK(BM_FrameMyNetwork)->Arg(1500)->Arg(10000)->Unit(benchmark::kMillisecond);

// The first frame after a new scan replaced every row (the rows are built untimed).
void BM_FrameMyNetworkAfterScan(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Window w(2, n);
  CountingPainter p;
  frame(w, p);
  std::vector<lanscan::Device> list;
  for (int i = 0; i < n; ++i) list.push_back(deviceNumber(i + 1));
  for (auto _ : state) {
    state.PauseTiming();
    app::renderDevices(*w.deviceView.list, *w.deviceView.status, list);
    state.ResumeTiming();
    frame(w, p);
  }
}
BENCHMARK(BM_FrameMyNetworkAfterScan)->Arg(1500)->Arg(10000)->Unit(benchmark::kMillisecond);

std::string words(int n) {
  static const char* const kWords[] = {"the", "router", "answers", "every",  "second,",
                                       "and", "a",      "reply",   "within", "milliseconds"};
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += kWords[i % 10];
  }
  return s;
}

// Words of a paragraph at a card's width (560), or on one line (width 0: unbounded, as an
// unwrapped label's lines are made).
void BM_WrapWords(benchmark::State& state) {
  tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
  const std::string text = words(static_cast<int>(state.range(0)));
  const float width = state.range(1) > 0 ? static_cast<float>(state.range(1)) : FLT_MAX;
  for (auto _ : state)
    benchmark::DoNotOptimize(tk::text::wrap(text, 13, tk::FontFace::Regular, width));
}
BENCHMARK(BM_WrapWords)
    ->Args({200, 560})
    ->Args({2000, 560})
    ->Args({200, 0})
    ->Args({2000, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
