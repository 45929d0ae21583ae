// The scan's steps with fake platform calls: order, own marks, vendors, and the host-name step
// with its deadline and abandoned look-ups.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "lanscan/scan.h"

namespace pelloran::lanscan {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;

Device entry(std::string ip, std::string mac) {
  Device d;
  d.IP = std::move(ip);
  d.MAC = std::move(mac);
  return d;
}

// A gate that look-ups wait at; shared, so an abandoned look-up keeps it alive.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  int finished = 0;

  void release() {
    {
      std::lock_guard<std::mutex> g(mu);
      open = true;
    }
    cv.notify_all();
  }
  void pass() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return open; });
  }
  void markFinished() {
    {
      std::lock_guard<std::mutex> g(mu);
      ++finished;
    }
    cv.notify_all();
  }
  bool waitFinished(int n, Clock::duration limit) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, limit, [&] { return finished >= n; });
  }
};

TEST(ShortenHostname, Table) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"nas.local.", "nas"},
      {"nas.local", "nas"},
      {"tv.home.lan.", "tv"},
      {"tv.lan.home.", "tv.lan"},
      {"router.gateway.local.", "router"},
      {"box.belkin", "box"},
      {"Printer.LAN.", "Printer.LAN"},
      {".local.", ""},
      {"nas..", "nas."},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(shortenHostname(in), want) << in;
}

TEST(AnnotateHostnames, NamesFromAnswersAndNothingFromFailures) {
  std::vector<Device> list = {entry("10.0.0.1", "a"), entry("10.0.0.2", "b"),
                              entry("10.0.0.3", "c"), entry("10.0.0.4", "d")};
  list[3].Hostname = "kept?";
  const ReverseLookup lookup = [](const Context&, const std::string& ip) {
    if (ip == "10.0.0.1") return std::vector<std::string>{"nas.local.", "other.name."};
    if (ip == "10.0.0.2") return std::vector<std::string>{".local."};
    if (ip == "10.0.0.4") return std::vector<std::string>{};
    return std::vector<std::string>{"Printer.LAN."};
  };
  annotateHostnames(Context::background(), list, lookup);
  EXPECT_EQ(list[0].Hostname, "nas");
  EXPECT_EQ(list[1].Hostname, "");
  EXPECT_EQ(list[2].Hostname, "Printer.LAN");
  EXPECT_EQ(list[3].Hostname, "");  // a failed look-up leaves the field empty
}

TEST(AnnotateHostnames, LateAnswersChangeNothing) {
  auto gate = std::make_shared<Gate>();
  std::vector<Device> list = {entry("10.0.0.1", "a"), entry("10.0.0.2", "b")};
  const ReverseLookup lookup = [gate](const Context&, const std::string& ip) {
    if (ip == "10.0.0.1") return std::vector<std::string>{"fast.lan."};
    gate->pass();
    gate->markFinished();
    return std::vector<std::string>{"slow.lan."};
  };
  auto [ctx, cancel] = core::withTimeout(Context::background(), 300ms);
  const auto start = Clock::now();
  annotateHostnames(ctx, list, lookup);
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 1s);
  // Let the abandoned look-up answer now, after the wait has ended.
  gate->release();
  ASSERT_TRUE(gate->waitFinished(1, 5s));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(list[0].Hostname, "fast");
  EXPECT_EQ(list[1].Hostname, "");
}

TEST(AnnotateHostnames, AbandonedLookupsOutliveTheList) {
  auto gate = std::make_shared<Gate>();
  {
    std::vector<Device> list(20, entry("10.0.0.1", "a"));
    const ReverseLookup lookup = [gate](const Context&, const std::string&) {
      gate->pass();
      gate->markFinished();
      return std::vector<std::string>{"late.local."};
    };
    auto [ctx, cancel] = core::withTimeout(Context::background(), 50ms);
    annotateHostnames(ctx, list, lookup);
    for (const auto& d : list) EXPECT_EQ(d.Hostname, "");
  }  // the list and the caller's function are gone; the workers must not need them
  gate->release();
  EXPECT_TRUE(gate->waitFinished(20, 5s));
}

TEST(AnnotateHostnames, EmptyListStartsNothing) {
  std::vector<Device> list;
  std::atomic<int> calls{0};
  annotateHostnames(Context::background(), list, [&calls](const Context&, const std::string&) {
    ++calls;
    return std::vector<std::string>{};
  });
  EXPECT_EQ(calls.load(), 0);
}

// ---- the whole scan ----

struct FakePlatform {
  std::vector<Device> arp;
  std::set<std::string> own;
  Clock::duration localDelay{};
  Clock::duration lookupDelay{};
  std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
  std::map<std::string, std::string> names;

  ScanSteps steps() const {
    ReverseLookup lookup = [lookups = lookups, names = names, delay = lookupDelay](
                               const Context&, const std::string& ip) {
      ++*lookups;
      std::this_thread::sleep_for(delay);
      const auto it = names.find(ip);
      return it == names.end() ? std::vector<std::string>{} : std::vector<std::string>{it->second};
    };
    return {[arp = arp](const Context&) { return arp; },
            [own = own, delay = localDelay] {
              std::this_thread::sleep_for(delay);
              return own;
            },
            [lookup](const Context& c, std::vector<Device>& list) {
              annotateHostnames(c, list, lookup);
            }};
  }
};

TEST(ScanWith, VendorsOwnMarksNamesMergeAndOrder) {
  FakePlatform p;
  p.arp = {entry("192.168.1.40", "b8:27:eb:0a:0b:0c"), entry("192.168.1.23", "00:11:32:aa:bb:cc"),
           entry("192.168.1.1", "02:00:00:00:00:01"), entry("192.168.1.41", "b8:27:eb:0a:0b:0c")};
  p.own = {"192.168.1.23", "10.0.0.5"};
  p.names = {{"192.168.1.41", "pi.home."}, {"192.168.1.1", "router.gateway."}};
  const auto list = scanWith(Context::background(), p.steps());
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].IP, "192.168.1.1");
  EXPECT_EQ(list[0].Vendor, "");  // locally administered
  EXPECT_EQ(list[0].Hostname, "router");
  EXPECT_FALSE(list[0].IsSelf);
  EXPECT_EQ(list[1].IP, "192.168.1.23");
  EXPECT_EQ(list[1].Vendor, "Synology Incorporated");
  EXPECT_TRUE(list[1].IsSelf);
  EXPECT_EQ(list[2].IP, "192.168.1.40");  // the first line's address ...
  EXPECT_EQ(list[2].Hostname, "pi");      // ... with the second line's name
  EXPECT_EQ(list[2].Vendor, "Raspberry Pi Foundation");
  EXPECT_EQ(p.lookups->load(), 4);
}

TEST(ScanWith, NoInterfaceListMarksNoDevice) {
  FakePlatform p;
  p.arp = {entry("192.168.1.23", "00:11:32:aa:bb:cc")};
  const auto list = scanWith(Context::background(), p.steps());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FALSE(list[0].IsSelf);
}

TEST(ScanWith, EmptyARPTableStartsNoLookup) {
  FakePlatform p;
  p.own = {"192.168.1.23"};
  EXPECT_TRUE(scanWith(Context::background(), p.steps()).empty());
  EXPECT_EQ(p.lookups->load(), 0);
}

TEST(ScanWith, SlowLookupsEndAfterTheBudget) {
  FakePlatform p;
  p.arp = {entry("10.0.0.1", "00:11:32:00:00:01"), entry("10.0.0.2", "00:11:32:00:00:02")};
  p.names = {{"10.0.0.1", "a.lan."}, {"10.0.0.2", "b.lan."}};
  p.lookupDelay = 3s;
  const auto start = Clock::now();
  const auto list = scanWith(Context::background(), p.steps());
  const auto took = Clock::now() - start;
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Hostname, "");
  EXPECT_EQ(list[1].Hostname, "");
  EXPECT_GE(took, kHostnameBudget - 50ms);
  EXPECT_LT(took, kHostnameBudget + 700ms);
}

TEST(ScanWith, CallersEarlierDeadlineEndsTheLookups) {
  FakePlatform p;
  p.arp = {entry("10.0.0.1", "00:11:32:00:00:01")};
  p.names = {{"10.0.0.1", "a.lan."}};
  p.lookupDelay = 3s;
  auto [ctx, cancel] = core::withTimeout(Context::background(), 300ms);
  const auto start = Clock::now();
  const auto list = scanWith(ctx, p.steps());
  EXPECT_LT(Clock::now() - start, 900ms);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Hostname, "");
}

TEST(ScanWith, BudgetStartsAfterTheLocalSteps) {
  // 600 ms of local work, then look-ups that answer after 600 ms: inside a budget that starts
  // after the local steps, outside one that would have started with the scan.
  FakePlatform p;
  p.arp = {entry("10.0.0.1", "00:11:32:00:00:01")};
  p.names = {{"10.0.0.1", "nas.local."}};
  p.localDelay = 600ms;
  p.lookupDelay = 600ms;
  const auto list = scanWith(Context::background(), p.steps());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].Hostname, "nas");
}

}  // namespace
}  // namespace pelloran::lanscan
