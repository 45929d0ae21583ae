#include "app/devices_tab.h"

#include <mutex>
#include <thread>
#include <utility>

#include "core/text.h"
#include "core/worker.h"

#include "app/shell.h"
#include "app/tabs.h"
#include "ui/theme.h"
#include "wifi/gateway.h"

namespace pelloran::app {
namespace {

using lanscan::Device;

constexpr const char* kIntro =
    "Every device sharing your Wi-Fi or Ethernet network. A device listed without a manufacturer "
    "often uses a private, randomised address \u2014 a privacy feature of many phones, tablets "
    "and computers \u2014 which hides who made it.";
constexpr const char* kScanning = "Scanning\u2026";
constexpr const char* kScanAgain = "\u21BB Scan again";
constexpr const char* kNothingFound =
    "No devices found yet. This computer lists the devices it has recently exchanged traffic with "
    "\u2014 use the network for a moment, then click Scan again.";

// Shared by the start-scan action, its workers and their completions. The widgets are held
// weakly: the button owns the action, which owns this.
struct ScanState {
  ScanFn scan;
  GatewayFn gateway;
  SpawnFn spawn;
  std::weak_ptr<tk::Text> status;
  std::weak_ptr<tk::Button> button;
  std::weak_ptr<tk::VBox> list;
  const PlatformWords* words = nullptr;

  std::mutex mu;
  bool running = false;  // guarded by mu
};

// Event-loop thread: the new rows and status first, then the button back.
void completeScan(ScanState& st, const std::vector<Device>& devices, const std::string& gateway) {
  auto status = st.status.lock();
  auto button = st.button.lock();
  auto list = st.list.lock();
  if (!status || !button || !list) return;
  renderDevices(*list, *status, devices, *st.words, gateway);
  button->enable();
}

// Event-loop thread. A press while a scan runs does nothing.
void startScanNow(const std::shared_ptr<ScanState>& st) {
  {
    std::lock_guard<std::mutex> lock(st->mu);
    if (st->running) return;
    st->running = true;
  }
  if (auto button = st->button.lock()) button->disable();
  // The previous rows stay until the new ones replace them.
  if (auto status = st->status.lock()) {
    status->setText(kScanning);
    status->refresh();
  }
  st->spawn([st] {
    // The router is the device at the gateway's address. Reading it may run a command, so it
    // happens here, under a deadline of its own that leaves the scan its whole time.
    std::string gateway;
    if (st->gateway) {
      auto [gatewayCtx, releaseGateway] =
          core::withTimeout(core::Context::background(), kGatewayReadTimeout);
      gateway = st->gateway(gatewayCtx);
    }
    auto [ctx, release] = core::withTimeout(core::Context::background(), kScanTimeout);
    std::vector<Device> devices = st->scan(ctx);
    {
      std::lock_guard<std::mutex> lock(st->mu);
      st->running = false;
    }
    tk::runOnMain([st, devices = std::move(devices), gateway = std::move(gateway)] {
      completeScan(*st, devices, gateway);
    });
  });
}

}  // namespace

std::string summaryText(const std::vector<Device>& devices) {
  const std::size_t n = devices.size();
  if (n == 0) return "No devices found on this network yet";
  if (n == 1) return "1 device on this network";
  return core::format("%zu devices on this network", n);
}

void renderDevices(tk::VBox& list, tk::Text& status, const std::vector<Device>& devices,
                   const PlatformWords& words, std::string_view gateway) {
  list.removeAll();
  if (devices.empty()) {
    list.add(wrappingLabel(kNothingFound));
  } else {
    for (const Device& d : devices) list.add(deviceRow(d, words, gateway));
  }
  list.refresh();
  status.setText(summaryText(devices));
  status.refresh();
}

DevicesTabView buildDevicesTab(ScanFn scan, SpawnFn spawn, const PlatformWords& words,
                               GatewayFn gateway) {
  auto intro = wrappingLabel(kIntro);
  auto status = tk::Text::create(kScanning, ui::ColorText);
  status->setTextSize(14);
  status->setStyle({.bold = true});
  status->setAlignment(tk::Alignment::Leading);

  // The button calls whatever this holds when pressed; the real action arrives below, once
  // the widgets it needs exist.
  auto startScan = std::make_shared<std::function<void()>>([] {});
  auto button = tk::Button::create(kScanAgain, [startScan] { (*startScan)(); });
  auto statusRow = tk::Border::create(nullptr, nullptr, nullptr, button, status);

  auto list = tk::VBox::create();
  // A network can list thousands of devices: only the rows in sight are laid out and drawn.
  list->setOnlyRowsInView(true);
  auto listScroll = tk::VScroll::create(list);
  listScroll->setMinSize({0, 440});
  auto panel = framedPanel(panelHeading("Connected devices"), listScroll);

  auto st = std::make_shared<ScanState>();
  st->scan = std::move(scan);
  st->gateway = std::move(gateway);
  st->spawn = std::move(spawn);
  st->status = status;
  st->button = button;
  st->list = list;
  st->words = &words;

  *startScan = [st] { startScanNow(st); };
  (*startScan)();

  auto root = tk::VScroll::create(tk::Padded::create(tk::VBox::create({intro, statusRow, panel})));
  return {root, status, button, list, [startScan] { (*startScan)(); }};
}

tk::ObjectPtr devicesTab(const std::shared_ptr<tk::Window>&) {
  // Each worker ends on its own; one still scanning when the window closes ends with the process.
  auto detached = [](std::function<void()> job) { core::startDetached(std::move(job)); };
  return buildDevicesTab(lanscan::Scan, detached, platformWords(), wifi::defaultGatewayIP).root;
}

}  // namespace pelloran::app
