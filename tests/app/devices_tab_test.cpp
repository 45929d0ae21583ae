/*
 * Checks the devices tab end to end: building it starts a scan on a spawned worker, the finished
 * list reaches the widgets only through the main queue, and the status text, button and list rows
 * then follow that list. Row helpers are tested directly from case tables: icon, chip, category,
 * background, subline, router choice and upper-casing. FakeScan holds each scan until the test
 * hands it a list, and Workers keeps every spawned thread joinable. Harness ties both to one tab:
 * the usual order is to build it, call completeScan (finish, join, drain the queue), then inspect
 * the widgets. When a Harness is destroyed it releases any waiting scan and joins its worker.
 */
#include "app/devices_tab.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform_texts.h"
#include "toolkit/recording_painter.h"
#include "toolkit/tree.h"
#include "ui/theme.h"

namespace {

using namespace pelloran;
using namespace std::chrono_literals;
using lanscan::Device;

const std::string kScanning = "Scanning\u2026";
// The label that takes the place of all rows when a scan returns no devices.
const std::string kNothingFound =
    "No devices found yet. This computer lists the devices it has recently exchanged traffic with "
    "\u2014 use the network for a moment, then click Scan again.";
// The words on this machine's chip depend on the platform, so they are read from the running
// platform's texts rather than written out.
const std::string kSelfChip = pelloran::testing::runningTexts().chip();

using tk::testing::all;

// Returns the first object of type T that all<T> yields under root and that pred accepts (any
// object of that type when pred is empty), or null when there is none.
template <class T>
std::shared_ptr<T> find(const tk::ObjectPtr& root, std::function<bool(const T&)> pred = {}) {
  for (auto& t : all<T>(root))
    if (!pred || pred(*t)) return t;
  return nullptr;
}

// Gives a copy of c with only its alpha changed; the expected tint of the self row is ColorSuccess
// at alpha 32.
tk::Color alpha(tk::Color c, std::uint8_t a) {
  c.a = a;
  return c;
}

// Every field after the address defaults to empty and IsSelf to false, so a case names only the
// fields it cares about.
Device dev(std::string ip, std::string mac = "", std::string vendor = "", std::string hostname = "",
           std::string services = "", bool self = false) {
  Device d;
  d.IP = std::move(ip);
  d.MAC = std::move(mac);
  d.Vendor = std::move(vendor);
  d.Hostname = std::move(hostname);
  d.Services = std::move(services);
  d.IsSelf = self;
  return d;
}

// A scan that blocks until the test hands it a result; it notes the deadline it was given and
// the thread it ran on.
class FakeScan {
 public:
  // Each call counts itself, records the deadline and its own thread, and wakes waitForCalls; it
  // then blocks until a list is queued or releaseAll runs. Lists are handed out first in, first
  // out, one per call, and a released call with nothing queued returns an empty list.
  app::ScanFn fn() {
    return [this](const core::Context& ctx) {
      std::unique_lock<std::mutex> lock(mu_);
      ++calls_;
      deadline_ = ctx.deadline();
      thread_ = std::this_thread::get_id();
      cv_.notify_all();
      // The predicate is checked before waiting, so a list queued by finish before the scan even
      // starts is still picked up.
      cv_.wait(lock, [&] { return released_ || !results_.empty(); });
      if (results_.empty()) return std::vector<Device>{};
      auto r = std::move(results_.front());
      results_.pop_front();
      return r;
    };
  }
  // Queues one list for the scan that is waiting now, or for the next scan to start.
  void finish(std::vector<Device> result) {
    std::lock_guard<std::mutex> lock(mu_);
    results_.push_back(std::move(result));
    cv_.notify_all();
  }
  // Every scan waiting now or later returns an empty list at once.
  void releaseAll() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  // Waits until at least n scans have started in total, so it returns at once for a count that was
  // reached earlier.
  void waitForCalls(int n) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return calls_ >= n; });
  }
  int calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }
  // The deadline of the most recent call, empty until the first scan runs.
  std::optional<core::Clock::time_point> deadline() {
    std::lock_guard<std::mutex> lock(mu_);
    return deadline_;
  }
  // The thread of the most recent call, or a default id before any call.
  std::thread::id thread() {
    std::lock_guard<std::mutex> lock(mu_);
    return thread_;
  }

 private:
  // Guards every field below, because scans write them on worker threads while the test reads
  // them.
  std::mutex mu_;
  // One variable wakes both waiting sides, scans waiting for a list and the test waiting for
  // calls, which is why every change uses notify_all.
  std::condition_variable cv_;
  std::deque<std::vector<Device>> results_;
  bool released_ = false;
  int calls_ = 0;
  std::optional<core::Clock::time_point> deadline_;
  std::thread::id thread_;
};

// Runs each worker on a thread the test can join (the program detaches them).
class Workers {
 public:
  // Each job gets its own std::thread, kept so that joinAll can wait for it.
  app::SpawnFn fn() {
    return [this](std::function<void()> job) { threads_.emplace_back(std::move(job)); };
  }
  // Counts every job spawned so far, finished ones included.
  std::size_t started() const { return threads_.size(); }
  // Safe to call again and again: a thread already joined is no longer joinable and is skipped.
  void joinAll() {
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }

 private:
  std::vector<std::thread> threads_;  // spawned from the test's (event-loop) thread only
};

// One tab with its fake scan and workers; on destruction every scan still waiting ends and its
// worker is joined.
struct Harness {
  // Building the tab starts its first scan at once, so scan and workers must already exist; they
  // do because they are declared before view.
  explicit Harness(const app::PlatformWords& words = app::platformWords(),
                   app::GatewayFn gateway = {}) {
    view = app::buildDevicesTab(scan.fn(), workers.fn(), words, std::move(gateway));
  }
  // Releasing first lets a scan still blocked in FakeScan return, without which joinAll would wait
  // forever; draining afterwards runs any queued completion while this tab is still alive.
  ~Harness() {
    scan.releaseAll();
    workers.joinAll();
    tk::detail::drainMainQueue();
  }

  // Ends the running scan with this list and runs its completion, as the loop would.
  void completeScan(std::vector<Device> devices) {
    scan.finish(std::move(devices));
    // Joining makes sure the worker has queued its completion before the queue is drained, so the
    // widgets show the result when this returns.
    workers.joinAll();
    tk::detail::drainMainQueue();
  }

  // In a row the name is the only 14-point text; a row without one is listed as "?" so that it
  // still shows up in a comparison.
  std::vector<std::string> rowNames() const {
    std::vector<std::string> names;
    for (const auto& row : view.list->children()) {
      auto name = find<tk::Text>(row, [](const tk::Text& t) { return t.textSize() == 14; });
      names.push_back(name ? name->text() : "?");
    }
    return names;
  }

  void expectStatusStyle() const {
    EXPECT_EQ(view.status->color(), ui::ColorText);
    EXPECT_EQ(view.status->textSize(), 14);
    EXPECT_TRUE(view.status->style().bold);
    EXPECT_EQ(view.status->alignment(), tk::Alignment::Leading);
  }

  // Declaration order matters: scan and workers are constructed before view, whose construction
  // already calls them.
  FakeScan scan;
  Workers workers;
  app::DevicesTabView view;
};

class DevicesTab : public ::testing::Test {
 protected:
  // Set once for the suite, because the colours compared against the ui constants come from this
  // theme.
  static void SetUpTestSuite() { tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>()); }
};

// ---- the tab as built ------------------------------------------------------------------------

TEST_F(DevicesTab, BuildingTheTabStartsTheFirstScan) {
  const auto before = core::Clock::now();
  Harness h;
  h.scan.waitForCalls(1);
  const auto after = core::Clock::now();
  EXPECT_EQ(h.workers.started(), 1u);
  EXPECT_NE(h.scan.thread(), std::this_thread::get_id());
  // The scan is given its time-out from the moment it starts, which lies between these readings.
  const auto deadline = h.scan.deadline();
  ASSERT_TRUE(deadline);
  EXPECT_GE(*deadline, before + app::kScanTimeout);
  EXPECT_LE(*deadline, after + app::kScanTimeout);

  EXPECT_EQ(h.view.status->text(), kScanning);
  h.expectStatusStyle();
  EXPECT_EQ(h.view.button->text(), "\u21BB Scan again");
  EXPECT_EQ(h.view.button->importance(), tk::Importance::Medium);
  EXPECT_FALSE(h.view.button->enabled());
  EXPECT_TRUE(h.view.list->children().empty());
  // Nothing reaches the widgets before the scan ends and the loop runs.
  EXPECT_EQ(tk::detail::drainMainQueue(), 0);
  EXPECT_EQ(h.view.status->text(), kScanning);
}

TEST_F(DevicesTab, WidgetTree) {
  Harness h;
  auto outer = std::dynamic_pointer_cast<tk::VScroll>(h.view.root);
  ASSERT_TRUE(outer);
  // No minimum height of its own: the toolkit's floor for a scroll view.
  EXPECT_EQ(outer->minSize().height, tk::VScroll::create(nullptr)->minSize().height);
  auto padded = std::dynamic_pointer_cast<tk::Padded>(outer->children().at(0));
  ASSERT_TRUE(padded);
  auto column = std::dynamic_pointer_cast<tk::VBox>(padded->children().at(0));
  ASSERT_TRUE(column);
  // The three parts in order: the intro label, the status row, and the card holding the heading
  // and the list.
  ASSERT_EQ(column->children().size(), 3u);

  auto intro = std::dynamic_pointer_cast<tk::Label>(column->children()[0]);
  ASSERT_TRUE(intro);
  // It says what the list shows: no row reads "Unknown", and nothing listens for announcements.
  EXPECT_EQ(intro->text(),
            "Every device sharing your Wi-Fi or Ethernet network. A device listed without a "
            "manufacturer often uses a private, randomised address \u2014 a privacy feature of "
            "many phones, tablets and computers \u2014 which hides who made it.");
  EXPECT_EQ(intro->wrapping(), tk::Wrapping::Word);

  auto statusRow = std::dynamic_pointer_cast<tk::Border>(column->children()[1]);
  ASSERT_TRUE(statusRow);
  EXPECT_EQ(statusRow->children().size(), 2u);

  auto heading = find<tk::Text>(column->children()[2],
                                [](const tk::Text& t) { return t.text() == "Connected devices"; });
  ASSERT_TRUE(heading);
  EXPECT_EQ(heading->textSize(), 16);
  EXPECT_TRUE(heading->style().bold);
  auto listScroll = find<tk::VScroll>(column->children()[2]);
  ASSERT_TRUE(listScroll);
  EXPECT_EQ(listScroll->children().at(0), h.view.list);
  EXPECT_EQ(listScroll->minSize().height, 440);

  // Laid out: the status at the left, the button at the right edge of the same row, the list's
  // scroll area 440 high inside the card.
  auto window = tk::App::create("io.kestova.pelloran")->newWindow("Pelloran by Kestova");
  window->setContent(h.view.root);
  // At a width of 768, the button's right edge must come within 40 of the window's edge.
  window->layoutFor({768, 540});
  const auto s = h.view.status->bounds(), b = h.view.button->bounds();
  EXPECT_LT(s.x, b.x);
  EXPECT_GE(b.x + b.width, 768 - 40);
  EXPECT_GE(b.y + b.height, s.y);
  EXPECT_EQ(listScroll->bounds().height, 440);
  EXPECT_GT(listScroll->bounds().y, b.y + b.height);
}

// ---- what a finished scan shows --------------------------------------------------------------

// What one row shows, where a case spells it out.
struct RowSeen {
  std::string icon, name, chip;
  bool tinted = false;
  bool operator==(const RowSeen&) const = default;
};

struct ScanCase {
  const char* name;
  std::vector<Device> devices;
  std::string status;
  std::vector<RowSeen> rows = {};
};

RowSeen seen(const tk::ObjectPtr& row) {
  RowSeen r;
  for (const auto& t : all<tk::Text>(row)) {
    if (t->textSize() == 22) r.icon = t->text();
    if (t->textSize() == 14) r.name = t->text();
    if (t->textSize() == 10) r.chip = t->text();
  }
  auto back = std::dynamic_pointer_cast<tk::Rectangle>(row->children().at(0));
  r.tinted = back && back->fill() != ui::ColorSurface;
  return r;
}

std::vector<Device> many(int n) {
  std::vector<Device> out;
  for (int i = 0; i < n; ++i) out.push_back(dev("10.0.0." + std::to_string(10 + i)));
  return out;
}

TEST_F(DevicesTab, FinishedScanShowsRowsAndSummary) {
  // In the home network, .1 is the router and is named by its vendor and the last two MAC octets,
  // this machine and the NAS go by their host names, Roku has only a vendor, and .99 has neither,
  // so its address names it.
  const std::vector<ScanCase> cases = {
      {"empty", {}, "No devices found on this network yet"},
      {"one",
       {dev("192.168.1.20", "aa:bb:cc:dd:ee:01", "", "printer")},
       "1 device on this network"},
      {"two",
       {dev("192.168.1.1", "aa:bb:cc:dd:ee:02"), dev("192.168.1.7", "", "", "", "", true)},
       "2 devices on this network"},
      {"a home network",
       {dev("192.168.1.1", "3c:22:fb:00:00:01", "Apple, Inc."),
        dev("192.168.1.7", "00:17:88:5c:00:02", "", "my-laptop", "", true),
        dev("192.168.1.20", "00:11:32:00:00:0a", "Synology Incorporated", "nas"),
        dev("192.168.1.40", "b0:a7:37:00:12:34", "Roku, Inc."),
        dev("192.168.1.99", "02:00:00:00:00:99")},
       "5 devices on this network",
       {{"\U0001F4E1", "Apple, Inc. 00:01", "ROUTER", false},
        {"\U0001F5A5", "my-laptop", kSelfChip, true},
        {"\U0001F4E6", "nas", "", false},
        {"\U0001F4FA", "Roku, Inc. 12:34", "", false},
        {"\U0001F4E6", "192.168.1.99", "", false}}},
      {"twelve", many(12), "12 devices on this network"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Harness per case, so each case is its tab's first scan.
    Harness h;
    h.completeScan(c.devices);

    EXPECT_EQ(h.view.status->text(), c.status);
    // summaryText on its own must give the same words the status shows.
    EXPECT_EQ(app::summaryText(c.devices), c.status);
    h.expectStatusStyle();
    EXPECT_TRUE(h.view.button->enabled());
    const auto items = h.view.list->children();
    // An empty result shows one word-wrapped label and no rows.
    if (c.devices.empty()) {
      ASSERT_EQ(items.size(), 1u);
      auto label = std::dynamic_pointer_cast<tk::Label>(items[0]);
      ASSERT_TRUE(label);
      EXPECT_EQ(label->text(), kNothingFound);
      EXPECT_EQ(label->wrapping(), tk::Wrapping::Word);
      continue;
    }
    // One row per device, in the order the scan gave.
    std::vector<std::string> expected;
    for (const auto& d : c.devices) expected.push_back(d.DisplayName());
    EXPECT_EQ(h.rowNames(), expected);
    // Each row is a Stack, a background with the content laid over it.
    for (const auto& item : items) EXPECT_TRUE(std::dynamic_pointer_cast<tk::Stack>(item));
    if (c.rows.empty()) continue;
    std::vector<RowSeen> rows;
    for (const auto& item : items) rows.push_back(seen(item));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(DevicesTab, TheRouterIsTheDeviceAtTheGatewaysAddress) {
  // A LAN whose gateway is neither .1 nor .254, with a device at .254.
  const std::vector<Device> lan = {dev("10.78.0.2", "00:17:88:5c:00:02", "", "my-pc", "", true),
                                   dev("10.78.0.9", "dc:a6:32:5c:00:09"),
                                   dev("10.78.0.10", "00:11:32:5c:00:0a", "", "nas"),
                                   dev("10.78.0.254", "50:c7:bf:00:00:fe")};
  // The gateway read is .9, so .9 is the router even though .254 ends like a typical router
  // address.
  const std::vector<RowSeen> gatewayAt9 = {{"\U0001F5A5", "my-pc", kSelfChip, true},
                                           {"\U0001F4E1", "10.78.0.9", "ROUTER", false},
                                           {"\U0001F4E6", "nas", "", false},
                                           {"\U0001F4E6", "10.78.0.254", "", false}};
  // Without a usable gateway, the guess by last part picks .254.
  const std::vector<RowSeen> guessed = {{"\U0001F5A5", "my-pc", kSelfChip, true},
                                        {"\U0001F4E6", "10.78.0.9", "", false},
                                        {"\U0001F4E6", "nas", "", false},
                                        {"\U0001F4E1", "10.78.0.254", "ROUTER", false}};
  const struct {
    const char* name;
    std::string gateway;
    std::vector<RowSeen> rows;
  } cases[] = {
      {"the gateway read", "10.78.0.9", gatewayAt9},
      {"no default route: the guess", "", guessed},
      {"nothing readable: the guess", "10.78.0.9 garbage", guessed},
      // Outside the list: no row is the router, and no other is guessed to be.
      {"a gateway not in the list", "10.8.0.1", {{"\U0001F5A5", "my-pc", kSelfChip, true},
                                                  {"\U0001F4E6", "10.78.0.9", "", false},
                                                  {"\U0001F4E6", "nas", "", false},
                                                  {"\U0001F4E6", "10.78.0.254", "", false}}},
      // This machine routing for the others stays "this machine".
      {"this machine is the gateway", "10.78.0.2", {{"\U0001F5A5", "my-pc", kSelfChip, true},
                                                    {"\U0001F4E6", "10.78.0.9", "", false},
                                                    {"\U0001F4E6", "nas", "", false},
                                                    {"\U0001F4E6", "10.78.0.254", "", false}}},
  };
  // Each case builds its own tab with a gateway function that returns the case's text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct Seen {
      std::mutex mu;
      std::vector<std::thread::id> threads;
      std::optional<core::Clock::time_point> deadline;
    };
    // The record is shared between the test and the gateway function and guarded by a mutex,
    // because the function runs on the worker thread.
    auto seenBy = std::make_shared<Seen>();
    const auto before = core::Clock::now();
    Harness h(app::platformWords(), [&c, seenBy](const core::Context& ctx) {
      std::lock_guard<std::mutex> lock(seenBy->mu);
      seenBy->threads.push_back(std::this_thread::get_id());
      seenBy->deadline = ctx.deadline();
      return c.gateway;
    });
    h.completeScan(lan);
    const auto after = core::Clock::now();
    std::vector<RowSeen> rows;
    for (const auto& item : h.view.list->children()) rows.push_back(seen(item));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(h.view.status->text(), "4 devices on this network");

    // Read once per scan, on the scan's worker (never the event loop), under its own deadline.
    std::lock_guard<std::mutex> lock(seenBy->mu);
    ASSERT_EQ(seenBy->threads.size(), 1u);
    EXPECT_NE(seenBy->threads[0], std::this_thread::get_id());
    EXPECT_EQ(seenBy->threads[0], h.scan.thread());
    ASSERT_TRUE(seenBy->deadline);
    // The gateway read is given its own time-out, counted from a moment between before and after.
    EXPECT_GE(*seenBy->deadline, before + app::kGatewayReadTimeout);
    EXPECT_LE(*seenBy->deadline, after + app::kGatewayReadTimeout);
  }
}

// The worker is joined but the queue is not drained yet, so the widgets must still show the
// scanning state; exactly one queued task then applies the result.
TEST_F(DevicesTab, WorkerTouchesNoWidgetAndHandsOverThroughTheQueue) {
  Harness h;
  h.scan.waitForCalls(1);
  h.scan.finish({dev("10.0.0.5")});
  h.workers.joinAll();
  // The worker is done; only the queued completion may change the tab.
  EXPECT_EQ(h.view.status->text(), kScanning);
  EXPECT_TRUE(h.view.list->children().empty());
  EXPECT_FALSE(h.view.button->enabled());
  EXPECT_EQ(tk::detail::drainMainQueue(), 1);
  EXPECT_EQ(h.view.status->text(), "1 device on this network");
  EXPECT_TRUE(h.view.button->enabled());
}

TEST_F(DevicesTab, RescanKeepsOldRowsUntilTheNewOnesReplaceThemAll) {
  Harness h;
  h.completeScan({dev("10.0.0.2"), dev("10.0.0.3"), dev("10.0.0.4")});
  const auto firstRows = h.view.list->children();
  ASSERT_EQ(firstRows.size(), 3u);

  // A tap starts a second scan on a second worker while the old rows stay in place.
  h.view.button->tap();
  h.scan.waitForCalls(2);
  EXPECT_EQ(h.workers.started(), 2u);
  EXPECT_EQ(h.view.status->text(), kScanning);
  h.expectStatusStyle();
  EXPECT_FALSE(h.view.button->enabled());
  // The same row objects are still present, compared by pointer, not just rows that look alike.
  EXPECT_EQ(h.view.list->children(), firstRows);

  // Pressing again (or calling the action) while it runs changes nothing.
  h.view.button->tap();
  h.view.startScan();
  EXPECT_EQ(h.workers.started(), 2u);
  EXPECT_EQ(h.view.status->text(), kScanning);
  EXPECT_FALSE(h.view.button->enabled());
  EXPECT_EQ(h.view.list->children(), firstRows);

  h.completeScan({dev("10.0.0.8"), dev("10.0.0.9")});
  EXPECT_EQ(h.rowNames(), (std::vector<std::string>{"10.0.0.8", "10.0.0.9"}));
  // None of the new rows is an object from the first scan, so the list was rebuilt and not
  // patched.
  for (const auto& old : firstRows)
    for (const auto& now : h.view.list->children()) EXPECT_NE(old, now);
  EXPECT_EQ(h.view.status->text(), "2 devices on this network");
  EXPECT_TRUE(h.view.button->enabled());
  EXPECT_EQ(h.scan.calls(), 2);

  // And a rescan that finds nothing clears the rows for the empty-state label.
  h.view.button->tap();
  h.completeScan({});
  ASSERT_EQ(h.view.list->children().size(), 1u);
  EXPECT_TRUE(std::dynamic_pointer_cast<tk::Label>(h.view.list->children()[0]));
  EXPECT_EQ(h.view.status->text(), "No devices found on this network yet");
}

// Once the worker has ended, the next scan can start even before its completion has run on the
// loop.
TEST_F(DevicesTab, TheWorkerFreesTheNextScanBeforeTheCompletionRuns) {
  Harness h;
  h.scan.waitForCalls(1);
  h.scan.finish({});
  h.workers.joinAll();
  // Only the completion is pending: the flag is already clear, so a direct call starts a scan
  // (the disabled button keeps the user from it).
  h.view.startScan();
  h.scan.waitForCalls(2);
  EXPECT_EQ(h.workers.started(), 2u);
  // This runs the first scan's pending completion, empty, before the second scan finishes, so the
  // final status comes from the second.
  tk::detail::drainMainQueue();
  h.completeScan({dev("10.0.0.3")});
  EXPECT_EQ(h.view.status->text(), "1 device on this network");
}

// Only the number of entries counts, so an all-empty Device still makes "1 device".
TEST(DevicesSummary, CountsOnlyTheEntries) {
  EXPECT_EQ(app::summaryText({}), "No devices found on this network yet");
  EXPECT_EQ(app::summaryText({Device{}}), "1 device on this network");
  EXPECT_EQ(app::summaryText(many(2)), "2 devices on this network");
  EXPECT_EQ(app::summaryText(many(112)), "112 devices on this network");
}

// ---- device rows -----------------------------------------------------------------------------

const std::string kDesktop = "\U0001F5A5", kAntenna = "\U0001F4E1", kPrinter = "\U0001F5A8",
                  kSpeaker = "\U0001F50A", kBulb = "\U0001F4A1", kDisk = "\U0001F4BE",
                  kPhone = "\U0001F4F1", kLaptop = "\U0001F4BB", kTV = "\U0001F4FA",
                  kApple = "\U0001F34E", kBox = "\U0001F4E6";

// The chip as drawn: its label and fill, or nothing for the spacer that stands in for it.
struct ChipSeen {
  std::string label;
  tk::Color fill{};
};
// A spacer has neither a Text nor a Rectangle, so it gives an empty label and a default fill.
ChipSeen chipOf(const tk::ObjectPtr& chip) {
  auto text = find<tk::Text>(chip);
  auto back = find<tk::Rectangle>(chip);
  if (!text || !back) return {};
  return {text->text(), back->fill()};
}

// The category defaults to "device", so a case names it only where it differs.
struct RowCase {
  const char* name;
  Device device;
  std::string icon;
  std::string chip;  // empty: no chip
  tk::Color chipFill{};
  std::string category = "device";
};

TEST(DeviceRow, IconChipAndCategoryByRoleServicesNameAndVendor) {
  const tk::Color none{};
  // The cases show the precedence: this machine, then the router, then services, then the host
  // name, then the vendor; the category follows services even on the self and router rows.
  const std::vector<RowCase> cases = {
      // This machine wins over everything, the router address included.
      {"self", dev("192.168.1.7", "", "", "", "", true), kDesktop, kSelfChip, ui::ColorSuccess},
      {"self on .1", dev("192.168.1.1", "", "Apple", "", "_ipp._tcp.", true), kDesktop, kSelfChip,
       ui::ColorSuccess, "printer"},
      {"self on .254", dev("10.0.0.254", "", "", "", "", true), kDesktop, kSelfChip,
       ui::ColorSuccess},
      // Routers: a last part of exactly 1 or 254 out of four.
      {"router .1", dev("192.168.1.1"), kAntenna, "ROUTER", ui::ColorAccent},
      {"router .254", dev("10.1.2.254", "", "Apple"), kAntenna, "ROUTER", ui::ColorAccent},
      {"router with services", dev("10.1.2.1", "", "", "", "_ipp._tcp."), kAntenna, "ROUTER",
       ui::ColorAccent, "printer"},
      {".01 is not", dev("192.168.1.01"), kBox, "", none},
      {".25 is not", dev("192.168.1.25"), kBox, "", none},
      {"three parts", dev("192.168.1"), kBox, "", none},
      {"five parts", dev("1.2.3.4.1"), kBox, "", none},
      {"empty address", dev(""), kBox, "", none},
      // Services, in the icon table's order; keys match in any case, never without their dot.
      {"printer", dev("10.0.0.5", "", "", "", "_ipp._tcp."), kPrinter, "PRINTER",
       ui::ColorTextMuted, "printer"},
      {"printer upper case", dev("10.0.0.5", "", "", "", "_PRINTER._TCP."), kPrinter, "PRINTER",
       ui::ColorTextMuted, "printer"},
      {"ipps", dev("10.0.0.5", "", "", "", "_ipps._tcp."), kPrinter, "PRINTER", ui::ColorTextMuted,
       "printer"},
      {"airplay on an iphone", dev("10.0.0.6", "", "", "Anna's iPhone", "_airplay._tcp."), kSpeaker,
       "AIRPLAY", ui::ColorTextMuted, "airplay"},
      {"raop", dev("10.0.0.6", "", "", "", "_raop._tcp."), kSpeaker, "AIRPLAY", ui::ColorTextMuted,
       "airplay"},
      {"googlecast", dev("10.0.0.6", "", "", "", "_googlecast._tcp."), kSpeaker, "CHROMECAST",
       ui::ColorTextMuted, "chromecast"},
      {"sonos", dev("10.0.0.6", "", "", "", "_sonos._tcp."), kSpeaker, "SPEAKER",
       ui::ColorTextMuted, "speaker"},
      {"spotify", dev("10.0.0.6", "", "", "", "_spotify-connect._tcp."), kSpeaker, "SPEAKER",
       ui::ColorTextMuted, "speaker"},
      {"homekit", dev("10.0.0.8", "", "", "", "_hap._tcp."), kBulb, "HOMEKIT", ui::ColorTextMuted,
       "homekit"},
      {"thread", dev("10.0.0.8", "", "", "", "_meshcop._udp."), kBulb, "THREAD", ui::ColorTextMuted,
       "thread"},
      {"smb", dev("10.0.0.9", "", "", "", "_smb._tcp."), kDisk, "FILE SHARE", ui::ColorTextMuted,
       "file share"},
      {"afp", dev("10.0.0.9", "", "", "", "_afpovertcp._tcp."), kDisk, "FILE SHARE",
       ui::ColorTextMuted, "file share"},
      {"workstation", dev("10.0.0.9", "", "", "", "_workstation._tcp."), kLaptop, "COMPUTER",
       ui::ColorTextMuted, "computer"},
      {"companion link", dev("10.0.0.9", "", "", "", "_companion-link._tcp."), kLaptop, "COMPUTER",
       ui::ColorTextMuted, "computer"},
      {"key without its dot", dev("10.0.0.9", "", "", "", "_ipp"), kBox, "DEVICE",
       ui::ColorTextMuted, "device"},
      {"unknown service on an ipad", dev("10.0.0.9", "", "", "kids-iPad", "_foo._tcp."), kPhone,
       "IPAD", ui::ColorTextMuted, "ipad"},
      {"unknown service on an iphone", dev("10.0.0.9", "", "", "iphone", "_foo._tcp."), kPhone,
       "IPHONE", ui::ColorTextMuted, "iphone"},
      // Names and vendors; no services, so no chip.
      {"iphone", dev("10.0.0.10", "", "Apple", "Bens-iPhone"), kPhone, "", none, "iphone"},
      {"macbook", dev("10.0.0.10", "", "Apple", "MacBook-Pro"), kLaptop, "", none},
      {"mac mini", dev("10.0.0.10", "", "", "office mac mini"), kLaptop, "", none},
      {"tv inside a word", dev("10.0.0.11", "", "", "ultvbox"), kTV, "", none},
      {"fire inside a word", dev("10.0.0.11", "", "", "firewall"), kTV, "", none},
      {"unnamed roku by its vendor name", dev("10.0.0.11", "b0:a7:37:00:12:34", "Roku, Inc."), kTV,
       "", none},
      {"apple vendor", dev("10.0.0.12", "", "Apple, Inc.", "living-room"), kApple, "", none},
      {"samsung vendor", dev("10.0.0.12", "", "Samsung Electronics Co.,Ltd", "x"), kTV, "", none},
      {"lg anywhere in the vendor", dev("10.0.0.12", "", "Belgacom", "x"), kTV, "", none},
      {"amazon vendor", dev("10.0.0.12", "", "Amazon Technologies Inc.", "x"), kBox, "", none},
      {"sonos vendor", dev("10.0.0.12", "", "Sonos, Inc.", "x"), kSpeaker, "", none},
      {"nothing known", dev("10.0.0.12", "dc:a6:32:5c:00:09", "Raspberry Pi Trading Ltd"), kBox, "",
       none},
  };
  // Each case checks icon, chip, category and background, and only this machine's row gets the
  // tinted background.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::iconForDevice(c.device), c.icon);
    const auto seen = chipOf(app::buildChip(c.device));
    EXPECT_EQ(seen.label, c.chip);
    // Without a chip, buildChip returns a spacer to hold its place.
    if (c.chip.empty()) {
      EXPECT_TRUE(std::dynamic_pointer_cast<tk::Spacer>(app::buildChip(c.device)));
    } else {
      EXPECT_EQ(seen.fill, c.chipFill);
    }
    EXPECT_EQ(app::deviceCategory(c.device), c.category);
    EXPECT_EQ(app::rowBackground(c.device),
              c.device.IsSelf ? alpha(ui::ColorSuccess, 32) : ui::ColorSurface);
  }
}

TEST(DeviceRow, RouterByTheGatewaysAddressElseByTheGuess) {
  // With a readable gateway only the exact address is the router, including its IPv4-mapped IPv6
  // spelling; when the gateway is empty or not an address, the guess by a last part of 1 or 254
  // applies.
  const struct {
    const char* ip;
    const char* gateway;
    bool router;
  } cases[] = {
      {"10.78.0.9", "10.78.0.9", true},
      {"10.78.0.254", "10.78.0.9", false},
      {"10.78.0.1", "10.78.0.9", false},
      {"::ffff:10.78.0.9", "10.78.0.9", true},  // the same address, written otherwise
      {"10.78.0.90", "10.78.0.9", false},
      {"10.78.0.254", "", true},
      {"10.78.0.1", "", true},
      {"10.78.0.9", "", false},
      {"10.78.0.254", "gateway", true},  // not an address: as good as none
      {"10.78.0.9", "010.78.0.9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ip) + " with gateway '" + c.gateway + "'");
    const Device d = dev(c.ip);
    EXPECT_EQ(app::isRouter(d, c.gateway), c.router);
    // The icon and the chip must agree with isRouter for every case.
    EXPECT_EQ(app::iconForDevice(d, c.gateway) == kAntenna, c.router);
    EXPECT_EQ(chipOf(app::buildChip(d, app::platformWords(), c.gateway)).label,
              c.router ? "ROUTER" : "");
  }
}

TEST(DeviceRow, SublineJoinsWhatIsKnown) {
  // s60 is exactly 60 bytes and s61 one byte more; e31 is 31 two-byte characters, so a cut at 57
  // would keep only the first byte of the 29th, and the cut falls back to 56.
  const std::string s60(60, 's'), s61 = "_" + std::string(60, 'x');
  std::string e31;  // 62 bytes: byte 57 is the second half of an e-acute
  for (int i = 0; i < 31; ++i) e31 += "\u00E9";
  const struct {
    const char* name;
    Device device;
    std::string subline;
  } cases[] = {
      {"address alone", dev("10.0.0.4"), "10.0.0.4"},
      {"address and mac", dev("10.0.0.4", "aa:bb:cc:dd:ee:ff"),
       "10.0.0.4 \u00B7 aa:bb:cc:dd:ee:ff"},
      {"address and vendor", dev("10.0.0.4", "", "Acme"), "10.0.0.4 \u00B7 Acme"},
      {"all three", dev("10.0.0.4", "aa:bb:cc:dd:ee:ff", "Acme"),
       "10.0.0.4 \u00B7 aa:bb:cc:dd:ee:ff \u00B7 Acme"},
      {"no address", dev("", "aa:bb:cc:dd:ee:ff"), " \u00B7 aa:bb:cc:dd:ee:ff"},
      {"services as given", dev("10.0.0.4", "", "", "", "_IPP._tcp. _smb._tcp."),
       "10.0.0.4  \u00B7  _IPP._tcp. _smb._tcp."},
      {"60 bytes of services stay whole", dev("10.0.0.4", "", "", "", s60),
       "10.0.0.4  \u00B7  " + s60},
      {"61 bytes are cut to 57 and an ellipsis", dev("10.0.0.4", "", "", "", s61),
       "10.0.0.4  \u00B7  " + s61.substr(0, 57) + "\u2026"},
      {"the cut never splits a character", dev("10.0.0.4", "", "", "", e31),
       "10.0.0.4  \u00B7  " + e31.substr(0, 56) + "\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(app::devicedSubline(c.device), c.subline);
  }
}

TEST(DeviceRow, UnnamedDeviceIsNamedByVendorAndMacTail) {
  // With no host name, the vendor and the last two MAC octets name the row; with no vendor either,
  // the address does.
  auto row = app::deviceRow(dev("10.78.0.9", "dc:a6:32:5c:00:09", "Raspberry Pi Trading Ltd"));
  EXPECT_TRUE(find<tk::Text>(row, [](const tk::Text& t) {
    return t.text() == "Raspberry Pi Trading Ltd 00:09" && t.textSize() == 14;
  }));
  auto bare = app::deviceRow(dev("10.78.0.50"));
  EXPECT_TRUE(find<tk::Text>(
      bare, [](const tk::Text& t) { return t.text() == "10.78.0.50" && t.textSize() == 14; }));
}

TEST(DeviceRow, WidgetTreeAndLayout) {
  tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
  auto row = std::dynamic_pointer_cast<tk::Stack>(
      app::deviceRow(dev("192.168.1.1", "aa:bb:cc:dd:ee:ff", "Acme", "gateway")));
  ASSERT_TRUE(row);
  ASSERT_EQ(row->children().size(), 2u);
  auto back = std::dynamic_pointer_cast<tk::Rectangle>(row->children()[0]);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fill(), ui::ColorSurface);
  // The background is 56 high with no minimum width, so it stretches to the row.
  EXPECT_EQ(back->minSize(), (tk::Size{0, 56}));
  EXPECT_EQ(back->cornerRadius(), 0);
  ASSERT_TRUE(std::dynamic_pointer_cast<tk::Padded>(row->children()[1]));

  auto text = [&](const std::string& s) {
    return find<tk::Text>(row, [&](const tk::Text& t) { return t.text() == s; });
  };
  auto icon = text(kAntenna), name = text("gateway"),
       subline = text("192.168.1.1 \u00B7 aa:bb:cc:dd:ee:ff \u00B7 Acme"), chip = text("ROUTER");
  ASSERT_TRUE(icon && name && subline && chip);
  const struct {
    std::shared_ptr<tk::Text> t;
    float size;
    bool bold;
    tk::Color colour;
  } styles[] = {{icon, 22, false, ui::ColorText},
                {name, 14, true, ui::ColorText},
                {subline, 11, false, ui::ColorTextMuted},
                {chip, 10, true, ui::ColorText}};
  for (const auto& s : styles) {
    SCOPED_TRACE(s.t->text());
    EXPECT_EQ(s.t->textSize(), s.size);
    EXPECT_EQ(s.t->style().bold, s.bold);
    EXPECT_EQ(s.t->color(), s.colour);
  }
  for (const auto& t : {icon, name, subline}) EXPECT_EQ(t->alignment(), tk::Alignment::Leading);
  auto chipBack =
      find<tk::Rectangle>(row, [](const tk::Rectangle& r) { return r.fill() == ui::ColorAccent; });
  ASSERT_TRUE(chipBack);
  EXPECT_EQ(chipBack->minSize(), (tk::Size{72, 22}));
  EXPECT_EQ(chipBack->cornerRadius(), 6);

  // Icon at the left, name above subline in the middle, chip at the right, label centred on it.
  row->place({0, 0, 600, 56});
  EXPECT_EQ(back->bounds(), (tk::Rect{0, 0, 600, 56}));
  EXPECT_LT(icon->bounds().x + icon->bounds().width, name->bounds().x);
  EXPECT_EQ(name->bounds().x, subline->bounds().x);
  EXPECT_LT(name->bounds().y, subline->bounds().y);
  const auto cb = chipBack->bounds();
  // The chip sits 6 in from the row's right edge, and its label is centred on it to within 1.
  EXPECT_EQ(cb.x + cb.width, 600 - 6);
  EXPECT_GT(cb.x, subline->bounds().x + subline->bounds().width);
  const auto lb = chip->bounds();
  EXPECT_NEAR(lb.x + lb.width / 2, cb.x + cb.width / 2, 1);

  // Painted: the background, then the emoji from the atlas and the texts.
  tk::testing::RecordingPainter p;
  row->paint(p);
  // Painting must start with the background rectangle and draw the antenna icon as exactly one
  // emoji.
  ASSERT_FALSE(p.drawn.empty());
  EXPECT_EQ(p.drawn[0].kind, "rect");
  EXPECT_EQ(p.drawn[0].color, ui::ColorSurface);
  int emoji = 0;
  for (const auto& d : p.drawn)
    if (d.kind == "emoji") {
      ++emoji;
      EXPECT_EQ(d.emoji, U'\U0001F4E1');
    }
  EXPECT_EQ(emoji, 1);
}

TEST(DeviceRow, EveryIconIsDrawnAsAColourEmoji) {
  tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
  const char32_t icons[] = {U'\U0001F5A5', U'\U0001F4E1', U'\U0001F5A8', U'\U0001F50A',
                            U'\U0001F4A1', U'\U0001F4BE', U'\U0001F4F1', U'\U0001F4BB',
                            U'\U0001F4FA', U'\U0001F34E', U'\U0001F4E6'};
  const std::string texts[] = {kDesktop, kAntenna, kPrinter, kSpeaker, kBulb, kDisk,
                               kPhone,   kLaptop,  kTV,      kApple,   kBox};
  // Each icon string must paint as a single emoji operation with the matching code point.
  for (std::size_t i = 0; i < std::size(icons); ++i) {
    auto t = tk::Text::create(texts[i], ui::ColorText);
    t->setTextSize(22);
    t->place({0, 0, 40, 40});
    tk::testing::RecordingPainter p;
    t->paint(p);
    ASSERT_EQ(p.drawn.size(), 1u) << i;
    EXPECT_EQ(p.drawn[0].kind, "emoji") << i;
    EXPECT_EQ(p.drawn[0].emoji, icons[i]) << i;
  }
}

TEST(DeviceRows, TakeTheTabsPlatformWords) {
  tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
  for (const auto& texts : pelloran::testing::platformTexts()) {
    SCOPED_TRACE(texts.platform);
    // Each platform's words must reach the self row's chip.
    Harness h(*texts.words);
    h.completeScan({dev("192.168.1.7", "", "", "my-laptop", "", true)});
    EXPECT_TRUE(
        find<tk::Text>(h.view.root, [&](const tk::Text& t) { return t.text() == texts.chip(); }));
  }
}

TEST(DeviceRow, SelfRowIsTintedAndChipsAreCapitalised) {
  tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
  for (const auto& texts : pelloran::testing::platformTexts()) {
    SCOPED_TRACE(texts.platform);
    auto row = app::deviceRow(dev("192.168.1.254", "", "", "my-laptop", "", true), *texts.words);
    auto back = std::dynamic_pointer_cast<tk::Rectangle>(row->children().at(0));
    ASSERT_TRUE(back);
    // The self row's tint is checked by its raw value, with alpha 32, whatever the chip's words.
    EXPECT_EQ(back->fill(), (tk::Color{0x46, 0xC3, 0x91, 32}));
    EXPECT_TRUE(find<tk::Text>(row, [&](const tk::Text& t) { return t.text() == texts.chip(); }));
  }
  EXPECT_EQ(chipOf(app::chipWidget("file share", ui::ColorError)).label, "FILE SHARE");

  // A label wider than the chip's minimum widens the chip and stays off its rounded ends.
  for (const char* label : {"this computer", "this PC", "router", "a much longer category"}) {
    SCOPED_TRACE(label);
    auto chip = app::chipWidget(label, ui::ColorSuccess);
    const auto size = chip->minSize();
    chip->place({10, 20, size.width, size.height});
    auto back = find<tk::Rectangle>(chip);
    auto text = find<tk::Text>(chip);
    ASSERT_TRUE(back && text);
    const auto cb = back->bounds(), lb = text->bounds();
    EXPECT_GE(cb.width, 72);
    EXPECT_GE(lb.x - cb.x, 6);
    EXPECT_GE(cb.x + cb.width - (lb.x + lb.width), 6);
    EXPECT_NEAR(lb.x + lb.width / 2, cb.x + cb.width / 2, 1);
  }
  EXPECT_EQ(chipOf(app::chipWidget("file share", ui::ColorError)).fill, ui::ColorError);
}

TEST(UpperCase, BeyondAscii) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"this computer", "THIS COMPUTER"},
      {"", ""},
      {"caf\u00E9 \u00E7a \u00FF", "CAF\u00C9 \u00C7A \u0178"},
      {"stra\u00DFe", "STRASSE"},
      {"\u0101\u0142\u017E\u0131", "\u0100\u0141\u017DI"},
      {"\u03B1\u03B2\u03C2\u03AC", "\u0391\u0392\u03A3\u0386"},
      {"\u043F\u0440\u0438\u0432\u0435\u0442 \u0451",
       "\u041F\u0420\u0418\u0412\u0415\u0422 \u0401"},
      {"\u00F7 \u2026 \U0001F4E6 123", "\u00F7 \u2026 \U0001F4E6 123"},
      {"a\xFF"
       "b\xC3",
       "A\xFF"
       "B\xC3"},  // malformed bytes pass through
  };
  for (const auto& c : cases) EXPECT_EQ(app::upperCase(c.in), c.out) << c.in;
}

}  // namespace
