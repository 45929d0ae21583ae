// The Internet tab: a Run test button that starts one whole Internet test on a worker, and three
// result cards (speed, latency, DNS). Exposed in pieces for the tests; the program only calls
// internetTab (tabs.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/context.h"
#include "network/scan.h"
#include "toolkit/toolkit.h"

namespace pelloran::app {

// The whole run's deadline; the checks nest their own, shorter ones inside it.
inline constexpr std::chrono::seconds kTestDeadline{180};

// ---- the cards: built once, then changed only on the event-loop thread ----

struct speedPanel {
  tk::ObjectPtr widget;
  std::shared_ptr<tk::Text> dlNumber;
  std::shared_ptr<tk::Text> ulNumber;
  std::shared_ptr<tk::Label> verdict;

  void setRunning();
  // r may be null: the check did not produce a result.
  void render(const network::SpeedResult* r);
};
std::shared_ptr<speedPanel> newSpeedPanel();

struct latencyPanel {
  tk::ObjectPtr widget;
  std::shared_ptr<tk::Text> headline;
  std::shared_ptr<tk::Label> verdict;
  std::shared_ptr<tk::VBox> anchors;  // one row per probed endpoint

  void setRunning();
  void render(const network::LatencyResult* r);
};
std::shared_ptr<latencyPanel> newLatencyPanel();

struct dnsPanel {
  tk::ObjectPtr widget;
  std::shared_ptr<tk::Label> intro;
  std::shared_ptr<tk::VBox> rows;

  void setRunning();
  void render(const network::DNSResult* r);
};
std::shared_ptr<dnsPanel> newDNSPanel();

// One result row: name and address (with the tag) at the left, the time at the right, and under
// it the fastest mark when `fastest`.
tk::ObjectPtr dnsRow(const network::DNSCandidate& c, const std::string& tag, bool fastest);

// ---- texts ----

// "%.0f" of v: nearest whole number, an exact half to the even neighbour, on every platform.
std::string formatWhole(double v);
std::string latencyHeadline(const network::LatencyResult& r);
std::string anchorDetail(const network::LatencyAnchor& a);
// Nearest whole second; an exact half rounds up.
std::chrono::seconds roundToSeconds(core::Clock::duration d);
// 0s, 45s, 1m5s, 3m0s, 1h0m0s.
std::string formatElapsed(std::chrono::seconds s);
std::string completionStatus(std::size_t failed, std::chrono::seconds elapsed);

// What a finished run came back with: how many of its results failed (a check that measured
// nothing, or reported an error), and whether the connection gave no figure at all.
struct RunOutcome {
  std::size_t failed = 0;
  bool measuredNothing = false;  // no speed, no latency, no DNS answer
};
RunOutcome runOutcome(const network::Result& r);
// The completion texts above, or, when nothing was measured, that plainly and what to check.
std::string completionStatus(const RunOutcome& outcome, std::chrono::seconds elapsed);
// The DNS card's text while it measures: it names every public service the benchmark asks.
std::string dnsMeasuringText();

// ---- the tab ----

using InternetScanFn = std::function<std::shared_ptr<network::Result>(const core::Context&)>;
// Runs a test worker on a thread of its own. The program detaches it; tests keep it to join.
using SpawnFn = std::function<void(std::function<void()>)>;

struct InternetTabView;

class InternetTab : public std::enable_shared_from_this<InternetTab> {
 public:
  // Builds the widget tree; starts nothing.
  static InternetTabView create(InternetScanFn scan, SpawnFn spawn);

  // The Run action (the button's handler): starts one test unless one is running.
  void run();
  // The end of a run, on the event-loop thread.
  void complete(std::shared_ptr<network::Result> result, std::chrono::seconds elapsed);
  bool running() const;

  std::shared_ptr<speedPanel> speed;
  std::shared_ptr<latencyPanel> latency;
  std::shared_ptr<dnsPanel> dns;
  std::shared_ptr<tk::Label> status;
  std::shared_ptr<tk::ProgressBarInfinite> progress;
  // The tree owns the button and the button's handler owns the tab, so the tab only looks at it
  // (and does not hold the tree's root).
  std::weak_ptr<tk::Button> button;

 private:
  InternetTab() = default;
  InternetScanFn scan_;
  SpawnFn spawn_;
  mutable std::mutex mu_;
  bool running_ = false;  // guarded by mu_
};

struct InternetTabView {
  tk::ObjectPtr root;
  std::shared_ptr<InternetTab> tab;
};

}  // namespace pelloran::app
