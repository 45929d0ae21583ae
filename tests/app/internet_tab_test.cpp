/*
 * Checks the Internet tab: the layout it is built with, what it shows while a run is going and
 * after it completes, and the texts and looks of its speed, latency and DNS cards. The InternetTab
 * fixture builds the tab with a FakeScan that blocks until a test releases a result, and with a
 * runner that starts each job on its own thread and keeps it in workers. A test can therefore
 * check the running state, let the scan return, join the worker, and only then drain the main
 * queue to apply the completion. The card tests call the panel builders and render functions
 * directly with hand-made results. The last group checks how elapsed time is rounded and written.
 */
#include "app/internet_tab.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "full_window.h"
#include "toolkit/recording_painter.h"
#include "toolkit/text.h"
#include "toolkit/tree.h"
#include "ui/theme.h"

namespace {

using namespace pelloran;
using namespace std::chrono_literals;
using network::DNSCandidate;
using network::DNSResult;
using network::LatencyAnchor;
using network::LatencyResult;
using network::SpeedResult;

const std::string kDash = "\u2014";
const std::string kEllipsis = "\u2026";
const std::string kIntro =
    "Measure your connection's download and upload speed, latency to major endpoints, and DNS "
    "lookup timing against your current resolver and a panel of public alternatives. A full test "
    "takes about 60-90 seconds. No data leaves your machine except the test traffic itself \u2014 "
    "no analytics, no telemetry.";
const std::string kReady = "Ready. Click Run test to begin.";
const std::string kTesting = "Testing connection\u2026 this takes about 60-90 seconds.";
const std::string kSpeedStart = "Run the test to measure your connection.";
const std::string kSpeedMeasuring =
    "Measuring your connection \u2014 download is running first, upload follows once the download "
    "leg completes.";
const std::string kSpeedFailed =
    "Speed test couldn't complete \u2014 check your internet connection and try again.";
const std::string kLatencyStart =
    "Latency tells you how responsive your connection feels for video calls, gaming, and live web "
    "apps.";
const std::string kLatencyMeasuring =
    "Probing five well-known endpoints to measure typical round-trip time and how much it varies.";
const std::string kLatencyFailed = "Couldn't measure latency this time.";
const std::string kDNSMeasuring =
    "Measuring DNS lookup time against your current resolver and a panel of public alternatives "
    "(Cloudflare, Google, Quad9, OpenDNS, AdGuard)\u2026";
const std::string kFastest = "\u2B50 fastest";

using tk::testing::all;

// Returns the first Text under root, in the order all<tk::Text> gives, whose whole text equals s.
// It returns null when none matches, and callers assert on that.
std::shared_ptr<tk::Text> textNamed(const tk::ObjectPtr& root, const std::string& s) {
  for (auto& t : all<tk::Text>(root))
    if (t->text() == s) return t;
  return nullptr;
}

// One line per child of a rows box: "label: ...", "---", "text: ...", or a row's texts joined
// with " | ".
std::vector<std::string> describe(const std::shared_ptr<tk::VBox>& rows) {
  std::vector<std::string> out;
  // Label and Separator are checked before Text, so each child is described by the first of these
  // kinds it can be cast to.
  for (const auto& c : rows->children()) {
    if (auto l = std::dynamic_pointer_cast<tk::Label>(c)) {
      out.push_back("label: " + l->text());
    } else if (std::dynamic_pointer_cast<tk::Separator>(c)) {
      out.push_back("---");
    } else if (auto t = std::dynamic_pointer_cast<tk::Text>(c)) {
      out.push_back("text: " + t->text());
    } else {
      // Any other child, such as a DNS or anchor row, becomes one line of all its Texts joined
      // with " | ". An empty Text still adds a separator, which is why a row with no servers reads
      // "Cloudflare |  | 20 ms".
      std::string line;
      for (const auto& piece : all<tk::Text>(c))
        line += (line.empty() ? "" : " | ") + piece->text();
      out.push_back(line);
    }
  }
  return out;
}

// The expected look of a Text. Alignment defaults to Leading, so most expectations give only size,
// style and colour.
struct Look {
  float size;
  tk::TextStyle style;
  tk::Color colour;
  tk::Alignment alignment = tk::Alignment::Leading;
};

void expectLook(const std::shared_ptr<tk::Text>& t, const Look& look) {
  // ASSERT only returns from this helper. A null text fails the check, and the calling test goes
  // on to its next expectation.
  ASSERT_TRUE(t);
  // SCOPED_TRACE puts the text into every failure below, to show which Text had the wrong look.
  SCOPED_TRACE(t->text());
  EXPECT_EQ(t->textSize(), look.size);
  EXPECT_EQ(t->style(), look.style);
  EXPECT_EQ(t->color(), look.colour);
  EXPECT_EQ(t->alignment(), look.alignment);
}

// ---- results ---------------------------------------------------------------------------------

LatencyAnchor anchor(std::string host, double min, double med, double max, double loss) {
  return {std::move(host), 443, min, med, max, loss};
}

// One clean anchor, three that lost some attempts, and c.example with every attempt lost and all
// times zero. A median of 23.4 and jitter of 2.5 give the headline "23 ms typical · varies by ±2
// ms".
LatencyResult fiveAnchors() {
  LatencyResult r;
  r.Anchors = {anchor("a.example", 10, 12, 15, 0), anchor("b.example", 17.2, 18.6, 25.0, 0.2),
               anchor("c.example", 0, 0, 0, 1), anchor("d.example", 30, 31, 40, 0),
               anchor("e.example", 20, 22, 29, 0.4)};
  r.MedianMS = 23.4;
  r.JitterMS = 2.5;
  return r;
}

DNSCandidate candidate(std::string name, std::vector<std::string> servers, double ms) {
  return {std::move(name), std::move(servers), ms, 0};
}

// The i-th time in publics goes to the i-th provider in the fixed order below, so publics holds at
// most five times. A time of 0 stands for a resolver that did not reply. The current resolver has
// two servers, but the rows show only the first.
DNSResult dnsResult(double current, std::vector<double> publics, std::string best,
                    std::string fix = "") {
  DNSResult r;
  r.Current = candidate("Current (192.168.1.1)", {"192.168.1.1", "192.168.1.2"}, current);
  const char* names[] = {"Cloudflare", "Google", "Quad9", "OpenDNS", "AdGuard"};
  const char* servers[] = {"1.1.1.1", "8.8.8.8", "9.9.9.9", "208.67.222.222", "94.140.14.14"};
  for (std::size_t i = 0; i < publics.size(); ++i)
    r.Candidates.push_back(candidate(names[i], {servers[i]}, publics[i]));
  r.Best = std::move(best);
  r.SuggestedFix = std::move(fix);
  return r;
}

// 31,250,000 bytes per second × 8 = 250,000,000 bits, shown as "250 Mbps", and 2,500,000 gives "20
// Mbps". The DNS times make Cloudflare, at 11 ms, the fastest, with six rows and no suggestion.
std::shared_ptr<network::Result> fullResult() {
  auto r = std::make_shared<network::Result>();
  r->Speed = std::make_shared<SpeedResult>(SpeedResult{31'250'000, 2'500'000, 20s, "x"});
  r->Latency = std::make_shared<LatencyResult>(fiveAnchors());
  r->DNS = std::make_shared<DNSResult>(dnsResult(20, {11, 12, 13, 14, 15}, "Cloudflare"));
  return r;
}

// ---- the tab with a fake test run ------------------------------------------------------------

// A scan that waits until the test lets it return, and records how it was called.
class FakeScan {
 public:
  // Counts the call and records the context's deadline and the calling thread, then blocks. Each
  // release lets exactly one call return, and it returns whatever the latest release stored.
  std::shared_ptr<network::Result> operator()(const core::Context& ctx) {
    std::unique_lock lock(mu_);
    ++calls_;
    deadline_ = ctx.deadline();
    thread_ = std::this_thread::get_id();
    // The wait gives up mu_ while blocked, so release can take the lock from another thread.
    cv_.wait(lock, [&] { return released_ > 0; });
    --released_;
    auto r = next_;
    return r;
  }
  // A release may come before the call it is meant for. The count keeps it, and that call then
  // returns at once.
  void release(std::shared_ptr<network::Result> r) {
    std::lock_guard lock(mu_);
    next_ = std::move(r);
    ++released_;
    cv_.notify_all();
  }
  int calls() {
    std::lock_guard lock(mu_);
    return calls_;
  }
  std::optional<core::Clock::time_point> deadline() {
    std::lock_guard lock(mu_);
    return deadline_;
  }
  std::thread::id thread() {
    std::lock_guard lock(mu_);
    return thread_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int calls_ = 0;
  int released_ = 0;
  std::shared_ptr<network::Result> next_;
  std::optional<core::Clock::time_point> deadline_;
  std::thread::id thread_;
};

class InternetTab : public ::testing::Test {
 protected:
  // Runs once for the whole suite, before the first SetUp builds any widget.
  static void SetUpTestSuite() { tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>()); }
  void SetUp() override {
    // The lambda holds its own reference to the scan, so a worker that is still blocked keeps the
    // FakeScan alive.
    auto scan = std::make_shared<FakeScan>();
    fake = scan;
    view = app::InternetTab::create(
        [scan](const core::Context& ctx) { return (*scan)(ctx); },
        [this](std::function<void()> fn) { workers.emplace_back(std::move(fn)); });
    tab = view.tab;
    // button is held as a weak pointer in the tab. Locking it keeps the button alive for the whole
    // test.
    button = tab->button.lock();
    ASSERT_TRUE(button);
  }
  void TearDown() override {
    // Eight null results free up to eight workers still blocked in the scan. Joining and draining
    // then leave no thread or queued completion behind the fixture.
    for (int i = 0; i < 8; ++i) fake->release(nullptr);
    joinWorkers();
    tk::detail::drainMainQueue();
  }
  void joinWorkers() {
    for (auto& w : workers) w.join();
    workers.clear();
  }
  // Lets the running test return r and runs its completion as the event loop would.
  // Every worker gets a result, so a run started by mistake fails the test instead of hanging.
  void finish(std::shared_ptr<network::Result> r) {
    // One release for each worker. The drain must run exactly one job: the single completion of
    // the single run.
    for (std::size_t i = 0; i < workers.size(); ++i) fake->release(r);
    joinWorkers();
    EXPECT_EQ(tk::detail::drainMainQueue(), 1);
  }

  // The state between runs. The button reads "Run test" before the first run and "Run again" after
  // any completed run.
  void expectIdleOrDone(const std::string& buttonText) {
    EXPECT_EQ(button->text(), buttonText);
    EXPECT_TRUE(button->enabled());
    EXPECT_FALSE(tab->progress->visible());
    EXPECT_FALSE(tab->progress->running());
    EXPECT_FALSE(tab->running());
  }
  // Every card is back at its measuring text: both rates are ellipses, the anchor rows are gone,
  // and the DNS rows are replaced by one label.
  void expectRunning() {
    EXPECT_EQ(button->text(), "Running\u2026");
    EXPECT_FALSE(button->enabled());
    EXPECT_TRUE(tab->progress->visible());
    EXPECT_TRUE(tab->progress->running());
    EXPECT_TRUE(tab->running());
    EXPECT_EQ(tab->status->text(), kTesting);
    EXPECT_EQ(tab->speed->dlNumber->text(), kEllipsis);
    EXPECT_EQ(tab->speed->ulNumber->text(), kEllipsis);
    EXPECT_EQ(tab->speed->verdict->text(), kSpeedMeasuring);
    EXPECT_EQ(tab->latency->headline->text(), "Measuring\u2026");
    EXPECT_EQ(tab->latency->verdict->text(), kLatencyMeasuring);
    EXPECT_TRUE(tab->latency->anchors->children().empty());
    EXPECT_EQ(describe(tab->dns->rows), std::vector<std::string>{"label: " + kDNSMeasuring});
  }

  std::shared_ptr<FakeScan> fake;
  std::vector<std::thread> workers;
  app::InternetTabView view;
  std::shared_ptr<app::InternetTab> tab;
  std::shared_ptr<tk::Button> button;
};

TEST_F(InternetTab, BuiltTabIsIdle) {
  // The built tab nests a VScroll, a Padded and a VBox whose six items come in a fixed order. The
  // indexes below rely on that order.
  ASSERT_TRUE(std::dynamic_pointer_cast<tk::VScroll>(view.root));
  auto padded = std::dynamic_pointer_cast<tk::Padded>(view.root->children().at(0));
  ASSERT_TRUE(padded);
  auto column = std::dynamic_pointer_cast<tk::VBox>(padded->children().at(0));
  ASSERT_TRUE(column);
  const auto items = column->children();
  ASSERT_EQ(items.size(), 6u);

  auto intro = std::dynamic_pointer_cast<tk::Label>(items[0]);
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->text(), kIntro);
  EXPECT_EQ(intro->wrapping(), tk::Wrapping::Word);
  EXPECT_EQ(intro->alignment(), tk::Alignment::Leading);
  EXPECT_EQ(intro->style(), tk::TextStyle{});

  // The control row: the progress bar in the centre, the button on the right.
  ASSERT_TRUE(std::dynamic_pointer_cast<tk::Border>(items[1]));
  const auto controls = items[1]->children();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0], tab->progress);
  EXPECT_EQ(controls[1], button);
  EXPECT_EQ(button->importance(), tk::Importance::High);

  EXPECT_EQ(items[2], tab->status);
  EXPECT_EQ(tab->status->wrapping(), tk::Wrapping::Word);
  EXPECT_EQ(tab->status->text(), kReady);
  EXPECT_EQ(items[3], tab->speed->widget);
  EXPECT_EQ(items[4], tab->latency->widget);
  EXPECT_EQ(items[5], tab->dns->widget);
  expectIdleOrDone("Run test");
  EXPECT_EQ(fake->calls(), 0) << "nothing runs until the button is pressed";
  EXPECT_TRUE(workers.empty());
}

TEST_F(InternetTab, CardsStartWithTheirFirstTexts) {
  const tk::Color text = ui::ColorText, muted = ui::ColorTextMuted;
  auto& speed = *tab->speed;
  // Download is drawn at 30 in the normal text colour, and upload smaller at 24 in the muted
  // colour.
  expectLook(speed.dlNumber, {30, {.bold = true}, text});
  expectLook(speed.ulNumber, {24, {.bold = true}, muted});
  EXPECT_EQ(speed.dlNumber->text(), kDash);
  EXPECT_EQ(speed.ulNumber->text(), kDash);
  expectLook(textNamed(speed.widget, "Download speed"), {12, {}, muted});
  expectLook(textNamed(speed.widget, "Upload speed"), {12, {}, muted});
  EXPECT_EQ(speed.verdict->text(), kSpeedStart);
  EXPECT_EQ(speed.verdict->wrapping(), tk::Wrapping::Word);

  auto& latency = *tab->latency;
  expectLook(latency.headline, {22, {.bold = true}, text});
  EXPECT_EQ(latency.headline->text(), kDash + " ms typical");
  EXPECT_EQ(latency.verdict->text(), kLatencyStart);
  EXPECT_EQ(latency.verdict->wrapping(), tk::Wrapping::Word);
  EXPECT_TRUE(latency.anchors->children().empty());

  auto& dns = *tab->dns;
  EXPECT_EQ(dns.intro->text(),
            "DNS resolvers translate domain names like kestova.com into the numerical IP addresses "
            "your browser actually connects to. A slow DNS resolver makes every link click feel "
            "sluggish; comparing yours against the major public alternatives shows whether you'd "
            "benefit from switching.");
  EXPECT_EQ(dns.intro->wrapping(), tk::Wrapping::Word);
  EXPECT_TRUE(dns.rows->children().empty());

  // Each card is a framed panel under its own heading.
  const std::pair<tk::ObjectPtr, std::string> headings[] = {
      {speed.widget, "Internet speed"},
      {latency.widget, "Internet responsiveness"},
      {dns.widget, "Website lookup speed (DNS)"}};
  for (const auto& [widget, title] : headings) {
    expectLook(textNamed(widget, title), {16, {.bold = true}, text});
    // Every card has exactly two rectangles. The wrapping test relies on the surface coming first.
    EXPECT_EQ(all<tk::Rectangle>(widget).size(), 2u) << title << ": surface and accent bar";
    EXPECT_EQ(all<tk::Separator>(widget).size(), 1u) << title;
  }
}

TEST_F(InternetTab, RunShowsMeasuringStateThenTheResult) {
  button->tap();
  expectRunning();
  ASSERT_EQ(workers.size(), 1u);

  // Until the completion runs on the event loop, nothing changes, whatever the worker does.
  fake->release(fullResult());
  joinWorkers();
  // The scan recorded its own thread, which must differ from the test's thread that tapped the
  // button.
  EXPECT_NE(fake->thread(), std::this_thread::get_id()) << "the scan runs on the worker";
  expectRunning();
  // The one queued job is the completion. Only after it runs does the tab leave the running state.
  ASSERT_EQ(tk::detail::drainMainQueue(), 1);

  expectIdleOrDone("Run again");
  // The 20s in the speed result is not shown. The elapsed time is the run's own, which is well
  // under 500 ms here and so rounds down to 0s.
  EXPECT_EQ(tab->status->text(), "Test complete \u00B7 0s elapsed.");
  EXPECT_EQ(tab->speed->dlNumber->text(), "250 Mbps");
  EXPECT_EQ(tab->speed->ulNumber->text(), "20 Mbps");
  EXPECT_EQ(tab->latency->anchors->children().size(), 5u);
  // Six DNS rows: the current resolver and five public ones, with no suggestion because fullResult
  // gives none.
  EXPECT_EQ(describe(tab->dns->rows).size(), 6u);
}

TEST_F(InternetTab, TheRunHasA180SecondDeadline) {
  const auto before = core::Clock::now();
  button->tap();
  finish(fullResult());
  const auto after = core::Clock::now();
  auto deadline = fake->deadline();
  ASSERT_TRUE(deadline);
  // The tab reads the clock between before and after, so its deadline, 180 s on, lies within these
  // bounds.
  EXPECT_GE(*deadline, before + 180s);
  EXPECT_LE(*deadline, after + 180s);
}

TEST_F(InternetTab, PressesDuringARunAreIgnored) {
  button->tap();
  // The button is disabled, and the running flag guards the action all the same.
  button->tap();
  // Calling run directly while a run is going starts no second worker either.
  tab->run();
  tab->run();
  EXPECT_EQ(workers.size(), 1u);
  expectRunning();
  finish(fullResult());
  EXPECT_EQ(fake->calls(), 1);
  expectIdleOrDone("Run again");
}

TEST_F(InternetTab, ASecondRunStartsOverAndShowsOnlyItsOwnResult) {
  button->tap();
  finish(fullResult());

  button->tap();
  EXPECT_EQ(workers.size(), 1u);
  // The first run's 250 Mbps and DNS rows must be gone as soon as the second run starts.
  expectRunning();  // the cards have dropped the first result

  auto second = std::make_shared<network::Result>();
  // The second result has no speed or latency part, and a DNS part with a single candidate and an
  // empty current resolver, so no current row appears.
  second->DNS = std::make_shared<DNSResult>();
  second->DNS->Candidates = {candidate("Cloudflare", {"1.1.1.1"}, 9)};
  second->DNS->Best = "Cloudflare";
  second->Errors = {"speed download: x", "latency: y", "speed upload: z"};
  finish(second);
  EXPECT_EQ(fake->calls(), 2);
  expectIdleOrDone("Run again");
  // Three errors give "3 partial result(s)". The speed card shows a dash and its failure text, and
  // the latency card its failure text.
  EXPECT_EQ(tab->status->text(), "Test complete with 3 partial result(s) \u00B7 0s elapsed.");
  EXPECT_EQ(tab->speed->dlNumber->text(), kDash);
  EXPECT_EQ(tab->speed->verdict->text(), kSpeedFailed);
  EXPECT_EQ(tab->latency->verdict->text(), kLatencyFailed);
  EXPECT_TRUE(tab->latency->anchors->children().empty());
  EXPECT_EQ(describe(tab->dns->rows),
            std::vector<std::string>{"Cloudflare | 1.1.1.1 | 9 ms | " + kFastest});
}

TEST_F(InternetTab, CompletionCountsEveryError) {
  struct Case {
    const char* name;
    std::vector<std::string> errors;
    std::chrono::seconds elapsed;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"clean", {}, 83s, "Test complete \u00B7 1m23s elapsed."},
      {"two failed",
       {"latency: x", "dns: y"},
       65s,
       "Test complete with 2 partial result(s) \u00B7 1m5s elapsed."},
      // The traffic sample has no card, but its failure still counts.
      {"only the traffic sample",
       {"bandwidth: not supported"},
       180s,
       "Test complete with 1 partial result(s) \u00B7 3m0s elapsed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = fullResult();
    r->Errors = c.errors;
    // Each case calls run, which starts a worker that stays blocked, and then calls complete
    // directly with a chosen elapsed time. The completion applies its result and returns the tab
    // to idle even though the worker has not returned.
    tab->run();
    tab->complete(r, c.elapsed);
    EXPECT_EQ(tab->status->text(), c.status);
    EXPECT_EQ(tab->speed->dlNumber->text(), "250 Mbps");
    EXPECT_EQ(tab->latency->anchors->children().size(), 5u);
    EXPECT_EQ(describe(tab->dns->rows).size(), 6u);
    expectIdleOrDone("Run again");
  }
  // The completions above were called directly; let the workers go.
  for (std::size_t i = 0; i < workers.size(); ++i) fake->release(fullResult());
  joinWorkers();
  tk::detail::drainMainQueue();
}

TEST_F(InternetTab, CompletionCountsFailedResultsAndSaysWhenNothingWasMeasured) {
  // The status for a run with nothing at all measured. It stands in for the partial-count text
  // even though two speed errors are present.
  const std::string nothing =
      "Nothing could be measured \u00B7 19s elapsed. No speed, latency or DNS test got an answer "
      "\u2014 check your internet connection (Wi-Fi or cable, router, VPN or firewall), then click "
      "Run again.";
  // What a run without any route out gives back.
  const auto offline = [] {
    // The download and upload rates are zero, every anchor lost every attempt, and every DNS time
    // is zero.
    auto r = std::make_shared<network::Result>();
    r->Speed = std::make_shared<SpeedResult>(SpeedResult{0, 0, 19s, "x"});
    LatencyResult l;
    for (const char* host : {"a.example", "b.example"}) l.Anchors.push_back(anchor(host, 0, 0, 0, 1));
    r->Latency = std::make_shared<LatencyResult>(l);
    r->DNS = std::make_shared<DNSResult>(dnsResult(0, {0, 0, 0, 0, 0}, ""));
    r->Errors = {"speed download: could not resolve host", "speed upload: could not resolve host"};
    return r;
  };
  struct Case {
    const char* name;
    std::function<void(network::Result&)> change;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"no route out", [](network::Result&) {}, nothing},
      {"nor a traffic sample", [](network::Result& r) { r.Errors.push_back("bandwidth: x"); },
       nothing},
      {"no parts at all",
       [](network::Result& r) {
         r.Speed.reset();
         r.Latency.reset();
         r.DNS.reset();
         r.Errors.clear();
       },
       nothing},
      // Something came back: the partial text, counting each failed result once.
      {"only the download",
       [](network::Result& r) {
         r.Speed->DownloadBPS = 1'000'000;
         r.Errors = {"speed upload: x"};
       },
       "Test complete with 3 partial result(s) \u00B7 19s elapsed."},
      {"one DNS server answered",
       [](network::Result& r) { r.DNS->Candidates[4].MedianMS = 30; },
       "Test complete with 3 partial result(s) \u00B7 19s elapsed."},
      {"the current resolver answered",
       [](network::Result& r) { r.DNS->Current.MedianMS = 4; },
       "Test complete with 3 partial result(s) \u00B7 19s elapsed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = offline();
    c.change(*r);
    tab->run();
    tab->complete(r, 19s);
    EXPECT_EQ(tab->status->text(), c.status);
    expectIdleOrDone("Run again");
  }

  // Measured, with failures that report no error: each counts, once.
  const struct {
    const char* name;
    std::function<void(network::Result&)> change;
    std::size_t failed;
  } partial[] = {
      {"all measured", [](network::Result&) {}, 0},
      {"no DNS server answered",
       [](network::Result& r) { r.DNS = std::make_shared<DNSResult>(dnsResult(0, {0, 0}, "")); }, 1},
      {"no endpoint answered", [](network::Result& r) { r.Latency->MedianMS = 0; }, 1},
      {"upload failed, with its error",
       [](network::Result& r) {
         r.Speed->UploadBPS = 0;
         r.Errors = {"speed upload: HTTP 503"};
       },
       1},
      {"upload and latency failed, one error",
       [](network::Result& r) {
         r.Speed->UploadBPS = 0;
         r.Latency->MedianMS = 0;
         r.Errors = {"speed upload: HTTP 503"};
       },
       2},
      {"the traffic sample and an entry of no known check",
       [](network::Result& r) { r.Errors = {"bandwidth: x", "something else"}; }, 2},
  };
  for (const auto& c : partial) {
    SCOPED_TRACE(c.name);
    auto r = fullResult();
    c.change(*r);
    const auto outcome = app::runOutcome(*r);
    EXPECT_EQ(outcome.failed, c.failed);
    EXPECT_FALSE(outcome.measuredNothing);
    tab->run();
    tab->complete(r, 83s);
    // The tab's status must match completionStatus for the count runOutcome gave.
    EXPECT_EQ(tab->status->text(), app::completionStatus(c.failed, 83s));
  }
  for (std::size_t i = 0; i < workers.size(); ++i) fake->release(fullResult());
  joinWorkers();
  tk::detail::drainMainQueue();
}

TEST(InternetTabTexts, TheDNSMeasuringTextNamesEveryServiceMeasured) {
  EXPECT_EQ(app::dnsMeasuringText(), kDNSMeasuring);
  // Every provider the DNS test measures must be named in the measuring text.
  for (const auto& c : network::dnsProviderTable)
    EXPECT_NE(kDNSMeasuring.find(c.Provider), std::string::npos) << c.Provider;
}

TEST_F(InternetTab, ControlRowAndCardsLayOut) {
  // A window of its own, so the tab's root can be laid out at a chosen size of 768 × 560.
  auto window = tk::App::create("io.kestova.pelloran")->newWindow("Pelloran by Kestova");
  button->tap();
  finish(fullResult());
  window->setContent(view.root);
  window->layoutFor({768, 560});

  // The progress bar (shown while running) takes the width left of the button.
  tab->progress->show();
  window->layoutFor({768, 560});
  const auto bar = tab->progress->bounds(), btn = button->bounds();
  // The bar ends 6 units before the button starts, on the same row, and takes most of the 768-unit
  // width.
  EXPECT_NEAR(bar.x + bar.width + 6, btn.x, 0.01);
  EXPECT_GT(bar.width, 500);
  EXPECT_EQ(bar.y, btn.y);
  tab->progress->hide();
  window->layoutFor({768, 560});

  // Cards one below the other, each within the column.
  const auto s = tab->speed->widget->bounds(), l = tab->latency->widget->bounds(),
             d = tab->dns->widget->bounds();
  EXPECT_GT(l.y, s.y + s.height - 0.01);
  EXPECT_GT(d.y, l.y + l.height - 0.01);
  EXPECT_EQ(s.width, d.width);

  // Download on the left, upload against the right edge of the card.
  const auto dl = tab->speed->dlNumber->bounds(), ul = tab->speed->ulNumber->bounds();
  EXPECT_LT(dl.x + dl.width, ul.x);
  EXPECT_GT(ul.x + ul.width, s.x + s.width - 40);

  // A DNS row puts the time at the right and the star under it, painted as an emoji.
  auto row = tab->dns->rows->children().at(1);  // Cloudflare, the fastest
  auto time = textNamed(row, "11 ms");
  auto mark = textNamed(row, kFastest);
  ASSERT_TRUE(time && mark);
  const auto r = row->bounds();
  EXPECT_NEAR(time->bounds().x + time->bounds().width, r.x + r.width, 0.01);
  EXPECT_GT(mark->bounds().y, time->bounds().y);
  tk::testing::RecordingPainter p;
  row->paint(p);
  int stars = 0;
  // Counts the drawings of the star in kFastest painted as an emoji, code point 0x2B50. Exactly
  // one is expected.
  for (const auto& drawn : p.drawn) stars += drawn.kind == "emoji" && drawn.emoji == 0x2B50;
  EXPECT_EQ(stars, 1);
}

// ---- the cards -------------------------------------------------------------------------------

TEST(InternetTabCards, SpeedCardShowsRatesAndTheDownloadVerdict) {
  struct Case {
    const char* name;
    std::optional<SpeedResult> result;
    std::string dl, ul, verdict;
  };
  // The download alone picks the verdict: 10 Mbps of download gives "Modest", and a failed
  // download with a working upload gives the slowest verdict rather than the failure text. Only
  // both legs failing, or an absent part, gives kSpeedFailed.
  const std::vector<Case> cases = {
      {"absent", std::nullopt, kDash, kDash, kSpeedFailed},
      {"both legs failed", SpeedResult{0, 0, 1s, "x"}, kDash, kDash, kSpeedFailed},
      {"both legs", SpeedResult{31'250'000, 2'500'000, 1s, "x"}, "250 Mbps", "20 Mbps",
       "Excellent \u2014 well above what most household activities need."},
      {"upload only", SpeedResult{0, 1'250'000, 1s, "x"}, kDash, "10 Mbps",
       "Very slow \u2014 basic browsing only; video calls will not work reliably."},
      {"download only", SpeedResult{1'250'000, 0, 1s, "x"}, "10 Mbps", kDash,
       "Modest \u2014 video calls work; 4K streaming may buffer."},
  };
  auto card = app::newSpeedPanel();
  // One card serves every case, and setRunning before each render checks that render overwrites
  // the measuring state.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    card->setRunning();
    card->render(c.result ? &*c.result : nullptr);
    EXPECT_EQ(card->dlNumber->text(), c.dl);
    EXPECT_EQ(card->ulNumber->text(), c.ul);
    EXPECT_EQ(card->verdict->text(), c.verdict);
    // Looks never change.
    EXPECT_EQ(card->ulNumber->color(), ui::ColorTextMuted);
    EXPECT_EQ(card->dlNumber->textSize(), 30);
  }
}

TEST(InternetTabCards, LatencyCardShowsHeadlineVerdictAndRows) {
  auto card = app::newLatencyPanel();
  const LatencyResult full = fiveAnchors();
  card->render(&full);
  // 23.4 rounds to 23 and the 2.5 jitter rounds to 2 under formatWhole's rule. b.example's 18.6,
  // 17.2 and 25.0 give 19, 17 and 25, and its 0.2 loss gives 20%.
  EXPECT_EQ(card->headline->text(), "23 ms typical \u00B7 varies by \u00B12 ms");
  EXPECT_EQ(card->verdict->text(), "Excellent \u2014 video calls and games feel instant.");
  EXPECT_EQ(describe(card->anchors),
            (std::vector<std::string>{
                "a.example | 12 ms typical (best 10, worst 15)",
                "b.example | 19 ms typical (best 17, worst 25) \u00B7 20% of attempts failed",
                "c.example | no response \u00B7 100% of attempts failed",
                "d.example | 31 ms typical (best 30, worst 40)",
                "e.example | 22 ms typical (best 20, worst 29) \u00B7 40% of attempts failed",
            }));
  for (const auto& row : card->anchors->children()) {
    auto texts = all<tk::Text>(row);
    ASSERT_EQ(texts.size(), 2u);
    // The host is in the first text, monospace and normal colour. The detail is in the second,
    // muted.
    expectLook(texts[0], {12, {.monospace = true}, ui::ColorText});
    expectLook(texts[1], {12, {}, ui::ColorTextMuted});
  }

  // No typical time: no rows, whatever the anchors say; then an absent part.
  LatencyResult none = fiveAnchors();
  none.MedianMS = 0;
  const LatencyResult* failures[] = {&none, nullptr};
  for (const auto* r : failures) {
    // Rendering the full result first shows that the failing render clears rows left by an earlier
    // one.
    card->render(&full);
    card->render(r);
    EXPECT_EQ(card->headline->text(), kDash + " ms typical");
    EXPECT_EQ(card->verdict->text(), kLatencyFailed);
    EXPECT_TRUE(card->anchors->children().empty());
  }

  card->render(&full);
  // setRunning also clears rows left by a finished render.
  card->setRunning();
  EXPECT_TRUE(card->anchors->children().empty());
}

TEST(InternetTabCards, LatencyTexts) {
  const std::vector<std::pair<LatencyAnchor, std::string>> details = {
      {anchor("h", 17.2, 18.6, 25.0, 0.2),
       "19 ms typical (best 17, worst 25) \u00B7 20% of attempts failed"},
      {anchor("h", 0, 0, 0, 1), "no response \u00B7 100% of attempts failed"},
      {anchor("h", 0, 0, 0, 0), "no response"},
      {anchor("h", 2.5, 3.5, 4.5, 0), "4 ms typical (best 2, worst 4)"},
      {anchor("h", 1, 2, 3, 0.6), "2 ms typical (best 1, worst 3) \u00B7 60% of attempts failed"},
  };
  for (const auto& [a, text] : details) EXPECT_EQ(app::anchorDetail(a), text);

  LatencyResult r;
  r.MedianMS = 23.4;
  r.JitterMS = 2.5;
  EXPECT_EQ(app::latencyHeadline(r), "23 ms typical \u00B7 varies by \u00B12 ms");
  r.MedianMS = 120.5;
  r.JitterMS = 0;
  EXPECT_EQ(app::latencyHeadline(r), "120 ms typical \u00B7 varies by \u00B10 ms");

  // formatWhole rounds exact halves to the even neighbour (0.5→0, 1.5→2, 2.5→2, 12.5→12, 13.5→14)
  // and anything above a half up (2.51→3).
  const std::vector<std::pair<double, std::string>> whole = {
      {0, "0"},     {0.5, "0"},   {1.5, "2"},  {2.5, "2"},    {3.5, "4"},
      {12.5, "12"}, {13.5, "14"}, {2.51, "3"}, {99.49, "99"}, {1234.5, "1234"}};
  for (const auto& [v, text] : whole) EXPECT_EQ(app::formatWhole(v), text) << v;
}

// An absent result is rendered by passing a null pointer.
struct DNSCase {
  const char* name;
  std::optional<DNSResult> result;
  std::vector<std::string> rows;
};

std::vector<DNSCase> dnsCases() {
  // How the current resolver's row begins. Its first server and "Your current" share one text,
  // joined by a middle dot.
  const std::string cur = "Current (192.168.1.1) | 192.168.1.1 \u00B7 Your current";
  std::vector<DNSCase> cases;
  cases.push_back({"absent", std::nullopt, {"label: DNS test didn't run."}});
  cases.push_back({"current is the fastest",
                   dnsResult(8, {11, 12.5, 13.5, 14, 15}, "Current (192.168.1.1)"),
                   {cur + " | 8 ms | " + kFastest, "Cloudflare | 1.1.1.1 | 11 ms",
                    "Google | 8.8.8.8 | 12 ms", "Quad9 | 9.9.9.9 | 14 ms",
                    "OpenDNS | 208.67.222.222 | 14 ms", "AdGuard | 94.140.14.14 | 15 ms"}});
  const std::string fix = "Switch to Cloudflare: it answered in 11 ms, yours in 40 ms.";
  cases.push_back(
      {"a public service is the fastest, with a suggestion",
       dnsResult(40, {11, 0, 13}, "Cloudflare", fix),
       {cur + " | 40 ms", "Cloudflare | 1.1.1.1 | 11 ms | " + kFastest,
        "Google | 8.8.8.8 | no reply", "Quad9 | 9.9.9.9 | 13 ms", "---", "text: " + fix}});
  {
    DNSResult r = dnsResult(0, {11, 12}, "Google");
    // An empty current resolver leaves out the current row altogether.
    r.Current = {};
    cases.push_back({"no current resolvers",
                     r,
                     {"Cloudflare | 1.1.1.1 | 11 ms", "Google | 8.8.8.8 | 12 ms | " + kFastest}});
  }
  cases.push_back(
      {"nothing answered",
       dnsResult(0, {0, 0}, ""),
       {cur + " | no reply", "Cloudflare | 1.1.1.1 | no reply", "Google | 8.8.8.8 | no reply"}});
  {
    DNSResult r = dnsResult(30, {20}, "Cloudflare");
    // Without servers, the current row keeps "Your current" and the candidate row gets an empty
    // address text.
    r.Current.Servers.clear();
    r.Candidates[0].Servers.clear();
    cases.push_back(
        {"no server addresses",
         r,
         {"Current (192.168.1.1) | Your current | 30 ms", "Cloudflare |  | 20 ms | " + kFastest}});
  }
  {
    // Best names the provider exactly; a near miss marks nothing.
    DNSResult r = dnsResult(30, {20}, "cloudflare");
    cases.push_back(
        {"best in another case", r, {cur + " | 30 ms", "Cloudflare | 1.1.1.1 | 20 ms"}});
  }
  return cases;
}

TEST(InternetTabCards, DNSCardShowsOneRowPerResolver) {
  auto card = app::newDNSPanel();
  card->setRunning();
  EXPECT_EQ(describe(card->rows), std::vector<std::string>{"label: " + kDNSMeasuring});
  // Each render replaces the rows of the one before.
  for (const auto& c : dnsCases()) {
    SCOPED_TRACE(c.name);
    card->render(c.result ? &*c.result : nullptr);
    EXPECT_EQ(describe(card->rows), c.rows);
  }
}

TEST(InternetTabCards, DNSRowLooks) {
  // With the last argument true the row has four texts, the last being the star mark. Only the
  // first of the two servers is shown.
  auto row = app::dnsRow(candidate("Quad9", {"9.9.9.9", "149.112.112.112"}, 21.2), "", true);
  auto texts = all<tk::Text>(row);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[1]->text(), "9.9.9.9");
  expectLook(texts[0], {13, {.bold = true}, ui::ColorText});
  expectLook(texts[1], {11, {.monospace = true}, ui::ColorTextMuted});
  expectLook(texts[2],
             {14, {.bold = true, .monospace = true}, ui::ColorText, tk::Alignment::Trailing});
  expectLook(texts[3], {10, {.bold = true}, ui::ColorSuccess, tk::Alignment::Trailing});

  DNSResult r = dnsResult(40, {11}, "Cloudflare", "Try Cloudflare.");
  auto card = app::newDNSPanel();
  card->render(&r);
  // The suggestion is the last child of the rows.
  auto fix = std::dynamic_pointer_cast<tk::Text>(card->rows->children().back());
  ASSERT_TRUE(fix);
  expectLook(fix, {12, {.italic = true}, ui::ColorAccent});
}

TEST(InternetTabCards, TheLongestDNSSuggestionWrapsInsideItsCardAtTheSmallestWindow) {
  // A plain TEST gets no suite setup, so the theme is set here before the window is built.
  tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>());
  const std::string longest = pelloran::testing::longestDNSSuggestion();
  ASSERT_FALSE(longest.empty());
  pelloran::testing::FullWindow w;
  // Index 1 selects the Internet tab, and the layout is done at the window's minimum size, its
  // narrowest.
  w.tabs->select(1);
  w.window->layoutFor(w.window->minSize());

  auto fix = std::dynamic_pointer_cast<tk::Text>(w.internetTab->dns->rows->children().back());
  ASSERT_TRUE(fix);
  EXPECT_EQ(fix->text(), longest);
  // Its look is unchanged: only the wrapping is new.
  expectLook(fix, {12, {.italic = true}, ui::ColorAccent});
  EXPECT_EQ(fix->wrapping(), tk::Wrapping::Word);

  // The card's surface, and the suggestion's lines: more than one, each within the card.
  tk::ObjectPtr cardWidget = w.internetTab->dns->widget;
  // The first rectangle is taken as the surface, and its fill confirms that.
  auto surface = all<tk::Rectangle>(cardWidget).front();
  ASSERT_EQ(surface->fill(), ui::ColorSurface);
  const tk::Rect card = surface->bounds(), t = fix->bounds();
  const auto lines = fix->lines();
  EXPECT_GT(lines.size(), 1u);
  std::string joined;
  // Each line, measured in the same size and face, must fit the text's width. Joined with single
  // spaces, the lines must give back the suggestion, so wrapping breaks only at spaces and drops
  // nothing.
  for (const auto& line : lines) {
    EXPECT_LE(tk::text::measure(line, 12, tk::FontFace::Italic).width, t.width) << line;
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, longest);  // nothing lost
  EXPECT_GE(t.x, card.x);
  EXPECT_LE(t.x + t.width, card.x + card.width);
  EXPECT_LE(t.y + t.height, card.y + card.height);
  // The height is the line count times one line height, with no extra spacing between lines.
  EXPECT_FLOAT_EQ(
      t.height, static_cast<float>(lines.size()) * tk::text::lineHeight(12, tk::FontFace::Italic));
}

TEST(InternetTabCards, ALongEndpointHostEndsInAnEllipsisBeforeItsDetail) {
  auto card = app::newLatencyPanel();
  LatencyResult r = fiveAnchors();
  r.Anchors[0].Host = "a-very-long-endpoint-host-name.with.many.labels.example.com";
  card->render(&r);
  // At a width of 480 the long host cannot fit beside its detail.
  card->widget->place({0, 0, 480, card->widget->heightForWidth(480)});
  auto row = card->anchors->children().front();
  auto host = textNamed(row, r.Anchors[0].Host);
  auto detail = textNamed(row, app::anchorDetail(r.Anchors[0]));
  ASSERT_TRUE(host && detail);
  tk::testing::RecordingPainter p;
  host->paint(p);
  ASSERT_EQ(p.drawn.size(), 1u);
  const std::string shown = p.drawn[0].text;
  EXPECT_LT(shown.size(), r.Anchors[0].Host.size());
  // U+2026 is three bytes in UTF-8, so the last three bytes drawn must be the ellipsis, and what
  // comes before it must be a prefix of the host.
  EXPECT_EQ(shown.substr(shown.size() - 3), kEllipsis);
  EXPECT_EQ(r.Anchors[0].Host.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
  // The drawn host ends, measured in the mono face at size 12, no further right than where the
  // detail starts.
  const float end = p.drawn[0].rect.x + tk::text::measure(shown, 12, tk::FontFace::Mono).width;
  EXPECT_LE(end, detail->bounds().x);
  // The detail keeps its whole text; a short host is not cut.
  EXPECT_EQ(detail->bounds().width, detail->minSize().width);
  auto shortHost = textNamed(card->anchors->children().at(1), "b.example");
  ASSERT_TRUE(shortHost);
  EXPECT_EQ(shortHost->lines(), std::vector<std::string>{"b.example"});
}

// ---- elapsed time ----------------------------------------------------------------------------

TEST(InternetTabElapsed, RoundsToSecondsAndWritesUnits) {
  const std::vector<std::pair<core::Clock::duration, long long>> rounding = {
      {0ms, 0},      {400ms, 0},  {499ms, 0},      {500ms, 1},    {64500ms, 65},
      {83400ms, 83}, {180s, 180}, {179999ms, 180}, {59500ms, 60}, {-3s, 0}};
  for (const auto& [d, s] : rounding)
    EXPECT_EQ(app::roundToSeconds(d).count(), s)
        << std::chrono::duration_cast<std::chrono::milliseconds>(d).count();

  // Larger units appear only once reached, and zero smaller units are still written (1m0s,
  // 1h0m0s). Hours do not roll over into days, so 90,061 s is 25h1m1s.
  const std::vector<std::pair<long long, std::string>> texts = {
      {0, "0s"},        {45, "45s"},      {59, "59s"},       {60, "1m0s"},
      {65, "1m5s"},     {83, "1m23s"},    {180, "3m0s"},     {3599, "59m59s"},
      {3600, "1h0m0s"}, {3660, "1h1m0s"}, {8107, "2h15m7s"}, {90061, "25h1m1s"}};
  for (const auto& [s, text] : texts)
    EXPECT_EQ(app::formatElapsed(std::chrono::seconds(s)), text) << s;

  // A count of 0 leaves out the "with N partial result(s)" clause.
  EXPECT_EQ(app::completionStatus(0, 83s), "Test complete \u00B7 1m23s elapsed.");
  EXPECT_EQ(app::completionStatus(2, 65s),
            "Test complete with 2 partial result(s) \u00B7 1m5s elapsed.");
  EXPECT_EQ(app::completionStatus(1, 0s),
            "Test complete with 1 partial result(s) \u00B7 0s elapsed.");
}

}  // namespace
