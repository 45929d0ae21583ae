// Sections: small builders, texts, speed card, latency card, DNS card, the tab.
#include "app/internet_tab.h"

#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "app/shell.h"
#include "app/tabs.h"
#include "core/text.h"
#include "core/worker.h"
#include "network/network.h"
#include "ui/theme.h"

namespace pelloran::app {
namespace {

using network::DNSCandidate;
using network::DNSResult;
using network::LatencyAnchor;
using network::LatencyResult;
using network::SpeedResult;

constexpr const char* kDash = "\u2014";
constexpr const char* kEllipsis = "\u2026";
constexpr const char* kDot = " \u00B7 ";

constexpr const char* kIntro =
    "Measure your connection's download and upload speed, latency to major endpoints, and DNS "
    "lookup timing against your current resolver and a panel of public alternatives. A full test "
    "takes about 60-90 seconds. No data leaves your machine except the test traffic itself \u2014 "
    "no analytics, no telemetry.";
constexpr const char* kReady = "Ready. Click Run test to begin.";
constexpr const char* kTesting = "Testing connection\u2026 this takes about 60-90 seconds.";
constexpr const char* kRunTest = "Run test";
constexpr const char* kRunning = "Running\u2026";
constexpr const char* kRunAgain = "Run again";
// The first %s takes the dot separator and the second the elapsed time, as in "Nothing could be
// measured · 1m5s elapsed."
constexpr const char* kMeasuredNothing =
    "Nothing could be measured%s%s elapsed. No speed, latency or DNS test got an answer \u2014 "
    "check your internet connection (Wi-Fi or cable, router, VPN or firewall), then click Run "
    "again.";

constexpr const char* kSpeedStart = "Run the test to measure your connection.";
constexpr const char* kSpeedMeasuring =
    "Measuring your connection \u2014 download is running first, upload follows once the "
    "download leg completes.";
constexpr const char* kSpeedFailed =
    "Speed test couldn't complete \u2014 check your internet connection and try again.";

constexpr const char* kLatencyStartHeadline = "\u2014 ms typical";
constexpr const char* kLatencyStart =
    "Latency tells you how responsive your connection feels for video calls, gaming, and live "
    "web apps.";
constexpr const char* kLatencyMeasuringHeadline = "Measuring\u2026";
constexpr const char* kLatencyMeasuring =
    "Probing five well-known endpoints to measure typical round-trip time and how much it "
    "varies.";
constexpr const char* kLatencyFailed = "Couldn't measure latency this time.";

constexpr const char* kDNSIntro =
    "DNS resolvers translate domain names like kestova.com into the numerical IP addresses your "
    "browser actually connects to. A slow DNS resolver makes every link click feel sluggish; "
    "comparing yours against the major public alternatives shows whether you'd benefit from "
    "switching.";
constexpr const char* kDNSMeasuring =
    "Measuring DNS lookup time against your current resolver and a panel of public alternatives "
    "(%s)\u2026";
constexpr const char* kDNSDidNotRun = "DNS test didn't run.";
constexpr const char* kYourCurrent = "Your current";
constexpr const char* kFastest = "\u2B50 fastest";

using core::format;

// ---- small builders --------------------------------------------------------------------------

void setText(const std::shared_ptr<tk::Text>& t, std::string s) {
  // Each setter refreshes at once so the new text is drawn without waiting for another change.
  t->setText(std::move(s));
  t->refresh();
}

void setText(const std::shared_ptr<tk::Label>& l, std::string s) {
  l->setText(std::move(s));
  l->refresh();
}

tk::ObjectPtr endpointRow(const LatencyAnchor& a) {
  // The host takes the room the detail leaves and ends in "…" when that is too little; the
  // detail keeps its whole width against the right edge.
  auto host = textOf(a.Host, 12, {.monospace = true}, ui::ColorText);
  host->setTruncation(tk::Truncation::Ellipsis);
  auto detail = textOf(anchorDetail(a), 12, {}, ui::ColorTextMuted);
  return tk::Border::create(nullptr, nullptr, nullptr, detail, host);
}

}  // namespace

// ---- texts -----------------------------------------------------------------------------------

std::string formatWhole(double v) {
  // nearbyint rounds ties to even in the default rounding mode; printing the whole number
  // afterwards no longer depends on how the C library rounds.
  return format("%.0f", std::nearbyint(v));
}

// Both figures are rounded by formatWhole: a median of 23.4 and a jitter of 5.6 give "23 ms
// typical · varies by ±6 ms".
std::string latencyHeadline(const LatencyResult& r) {
  return formatWhole(r.MedianMS) + " ms typical \u00B7 varies by \u00B1" + formatWhole(r.JitterMS) +
         " ms";
}

// A median of zero or below is read as no answer from the endpoint. Loss is a fraction shown as a
// percentage: 0.25 adds " · 25% of attempts failed", also after "no response".
std::string anchorDetail(const LatencyAnchor& a) {
  std::string s = a.MedianMS > 0
                      ? formatWhole(a.MedianMS) + " ms typical (best " + formatWhole(a.MinMS) +
                            ", worst " + formatWhole(a.MaxMS) + ")"
                      : "no response";
  if (a.Loss > 0) s += kDot + formatWhole(a.Loss * 100) + "% of attempts failed";
  return s;
}

// Adding half a second before the truncating cast rounds to the nearest second, with halves going
// up: 1499 ms gives 1 s and 1500 ms gives 2 s. Zero or negative spans give 0.
std::chrono::seconds roundToSeconds(core::Clock::duration d) {
  if (d <= core::Clock::duration::zero()) return std::chrono::seconds(0);
  return std::chrono::duration_cast<std::chrono::seconds>(d + std::chrono::milliseconds(500));
}

// Leading zero units are dropped but inner ones are kept: 3725 s gives "1h2m5s", 3605 s gives
// "1h0m5s", 65 s gives "1m5s" and 0 s gives "0s".
std::string formatElapsed(std::chrono::seconds s) {
  const long long total = s.count();
  const long long h = total / 3600, m = total / 60 % 60, sec = total % 60;
  if (h > 0) return format("%lldh%lldm%llds", h, m, sec);
  if (m > 0) return format("%lldm%llds", m, sec);
  return format("%llds", sec);
}

std::string completionStatus(std::size_t failed, std::chrono::seconds elapsed) {
  const std::string e = formatElapsed(elapsed);
  if (failed == 0) return "Test complete" + std::string(kDot) + e + " elapsed.";
  return format("Test complete with %d partial result(s)", static_cast<int>(failed)) + kDot + e +
         " elapsed.";
}

RunOutcome runOutcome(const network::Result& r) {
  // An entry belongs to a label only if it starts with the label followed at once by ": " and has
  // more text than the label, so a label that merely begins a longer word does not count.
  const auto labelled = [](const std::string& entry, std::string_view label) {
    return entry.size() > label.size() && entry.compare(0, label.size(), label) == 0 &&
           entry.compare(label.size(), 2, ": ") == 0;
  };
  const std::string_view labels[] = {network::kLabelDownload, network::kLabelUpload,
                                     network::kLabelLatency, network::kLabelDNS,
                                     network::kLabelBandwidth};
  // Each check fails once however it shows it: by its error, or by coming back empty (latency
  // and DNS never report an error; a leg's rate is 0 when it failed).
  bool failed[std::size(labels)] = {};
  std::size_t unlabelled = 0;
  // The first matching label wins. Labelled errors only set their check's flag, so two download
  // errors still count once, while each entry matching no label counts as a failure of its own.
  for (const std::string& entry : r.Errors) {
    std::size_t k = 0;
    while (k < std::size(labels) && !labelled(entry, labels[k])) ++k;
    if (k < std::size(labels)) {
      failed[k] = true;
    } else {
      ++unlabelled;
    }
  }
  // A check that reported nothing also fails: a missing speed result fails both legs, a zero rate
  // fails its own leg only, and a latency median of zero or below fails latency.
  failed[0] = failed[0] || !r.Speed || r.Speed->DownloadBPS == 0;
  failed[1] = failed[1] || !r.Speed || r.Speed->UploadBPS == 0;
  failed[2] = failed[2] || !r.Latency || r.Latency->MedianMS <= 0;
  // DNS counts as answered if the current resolver or any candidate has a positive median.
  bool dnsAnswered = r.DNS && r.DNS->Current.MedianMS > 0;
  if (r.DNS)
    for (const auto& c : r.DNS->Candidates) dnsAnswered = dnsAnswered || c.MedianMS > 0;
  failed[3] = failed[3] || !dnsAnswered;

  RunOutcome o;
  o.failed = unlabelled;
  // Example: two download errors and one unlabelled entry, with a zero download rate and upload,
  // latency and DNS all answering. failed[0] is set and unlabelled is 1, so failed is 2 and
  // measuredNothing is false. The bandwidth flag adds to the count but never to measuredNothing.
  for (const bool f : failed) o.failed += f ? 1 : 0;
  // The traffic sample is of this machine's own programs, not of the connection.
  o.measuredNothing = failed[0] && failed[1] && failed[2] && failed[3];
  return o;
}

// The all-failed message replaces the partial count entirely.
std::string completionStatus(const RunOutcome& outcome, std::chrono::seconds elapsed) {
  if (outcome.measuredNothing) return format(kMeasuredNothing, kDot, formatElapsed(elapsed).c_str());
  return completionStatus(outcome.failed, elapsed);
}

// Provider names, comma-separated in table order, fill the %s of kDNSMeasuring; an empty table
// leaves the parentheses empty.
std::string dnsMeasuringText() {
  std::string names;
  for (const auto& c : network::dnsProviderTable) names += (names.empty() ? "" : ", ") + c.Provider;
  return format(kDNSMeasuring, names.c_str());
}

// ---- speed card ------------------------------------------------------------------------------

std::shared_ptr<speedPanel> newSpeedPanel() {
  auto p = std::make_shared<speedPanel>();
  p->dlNumber = textOf(kDash, 30, {.bold = true}, ui::ColorText);
  p->ulNumber = textOf(kDash, 24, {.bold = true}, ui::ColorTextMuted);
  p->verdict = wrappingLabel(kSpeedStart);
  auto download =
      tk::VBox::create({p->dlNumber, textOf("Download speed", 12, {}, ui::ColorTextMuted)});
  auto upload = tk::VBox::create({p->ulNumber, textOf("Upload speed", 12, {}, ui::ColorTextMuted)});
  // The spacer pushes download and upload to opposite edges; the download figure is larger and in
  // the main text colour.
  auto figures = tk::HBox::create({download, tk::Spacer::create(), upload});
  auto body = tk::VBox::create({figures, tk::Separator::create(), p->verdict});
  p->widget = framedPanel(panelHeading("Internet speed"), body);
  return p;
}

void speedPanel::setRunning() {
  setText(dlNumber, kEllipsis);
  setText(ulNumber, kEllipsis);
  setText(verdict, kSpeedMeasuring);
}

void speedPanel::render(const SpeedResult* r) {
  // A missing result or two zero rates show the failure text. Otherwise a zero leg shows a dash
  // beside the other leg's figure.
  if (!r || (r->DownloadBPS == 0 && r->UploadBPS == 0)) {
    setText(dlNumber, kDash);
    setText(ulNumber, kDash);
    setText(verdict, kSpeedFailed);
    return;
  }
  setText(dlNumber, r->DownloadBPS > 0 ? network::FormatMbps(r->DownloadBPS) : kDash);
  setText(ulNumber, r->UploadBPS > 0 ? network::FormatMbps(r->UploadBPS) : kDash);
  // Only the download has a verdict, also when it failed and the upload did not.
  setText(verdict, network::FriendlyDownload(r->DownloadBPS));
}

// ---- latency card ----------------------------------------------------------------------------

std::shared_ptr<latencyPanel> newLatencyPanel() {
  auto p = std::make_shared<latencyPanel>();
  p->headline = textOf(kLatencyStartHeadline, 22, {.bold = true}, ui::ColorText);
  p->verdict = wrappingLabel(kLatencyStart);
  p->anchors = tk::VBox::create();
  auto body = tk::VBox::create({p->headline, p->verdict, tk::Separator::create(), p->anchors});
  p->widget = framedPanel(panelHeading("Internet responsiveness"), body);
  return p;
}

void latencyPanel::setRunning() {
  setText(headline, kLatencyMeasuringHeadline);
  setText(verdict, kLatencyMeasuring);
  // The previous run's endpoint rows are cleared as the test starts, so no old figures show while
  // it runs.
  anchors->removeAll();
  anchors->refresh();
}

void latencyPanel::render(const LatencyResult* r) {
  anchors->removeAll();
  // A missing result or a median of exactly zero resets the headline to its start text and shows
  // the failure verdict, with the endpoint list left empty.
  if (!r || r->MedianMS == 0) {
    setText(headline, kLatencyStartHeadline);
    setText(verdict, kLatencyFailed);
    anchors->refresh();
    return;
  }
  setText(headline, latencyHeadline(*r));
  setText(verdict, network::FriendlyLatency(r->MedianMS));
  for (const auto& a : r->Anchors) anchors->add(endpointRow(a));
  anchors->refresh();
}

// ---- DNS card --------------------------------------------------------------------------------

tk::ObjectPtr dnsRow(const DNSCandidate& c, const std::string& tag, bool fastest) {
  // The subline is the first server, the tag, or both joined by a dot; a current resolver with no
  // listed servers shows just "Your current".
  std::string sub = c.Servers.empty() ? std::string() : c.Servers.front();
  if (!tag.empty()) sub = sub.empty() ? tag : sub + kDot + tag;
  auto name = textOf(c.Provider, 13, {.bold = true}, ui::ColorText);
  auto subline = textOf(std::move(sub), 11, {.monospace = true}, ui::ColorTextMuted);

  // A median of zero or below reads "no reply"; the fastest mark goes on a second line under the
  // time.
  std::string time = c.MedianMS > 0 ? formatWhole(c.MedianMS) + " ms" : "no reply";
  auto timeCol = tk::VBox::create({textOf(std::move(time), 14, {.bold = true, .monospace = true},
                                          ui::ColorText, tk::Alignment::Trailing)});
  if (fastest)
    timeCol->add(textOf(kFastest, 10, {.bold = true}, ui::ColorSuccess, tk::Alignment::Trailing));
  // The spacer fills the centre, leaving the name column at the left edge and the time column at
  // the right.
  return tk::Border::create(nullptr, nullptr, tk::VBox::create({name, subline}), timeCol,
                            tk::Spacer::create());
}

std::shared_ptr<dnsPanel> newDNSPanel() {
  auto p = std::make_shared<dnsPanel>();
  p->intro = wrappingLabel(kDNSIntro);
  p->rows = tk::VBox::create();
  auto body = tk::VBox::create({p->intro, tk::Separator::create(), p->rows});
  p->widget = framedPanel(panelHeading("Website lookup speed (DNS)"), body);
  return p;
}

// The rows give way to the measuring text, which names every provider in the table.
void dnsPanel::setRunning() {
  rows->removeAll();
  rows->add(wrappingLabel(dnsMeasuringText()));
  rows->refresh();
}

// The current resolver's row comes first and tagged, and only when it has a provider name. The
// candidates follow in the result's order.
void dnsPanel::render(const DNSResult* r) {
  rows->removeAll();
  if (!r) {
    rows->add(wrappingLabel(kDNSDidNotRun));
    rows->refresh();
    return;
  }
  // Exact comparison with Best: at most one row is marked, none when nothing answered.
  if (!r->Current.Provider.empty())
    rows->add(dnsRow(r->Current, kYourCurrent, r->Best == r->Current.Provider));
  for (const auto& c : r->Candidates) rows->add(dnsRow(c, "", r->Best == c.Provider));
  if (!r->SuggestedFix.empty()) {
    rows->add(tk::Separator::create());
    // Wrapped inside the card like its other texts: no part of the advice is cut off.
    auto fix = textOf(r->SuggestedFix, 12, {.italic = true}, ui::ColorAccent);
    fix->setWrapping(tk::Wrapping::Word);
    rows->add(fix);
  }
  rows->refresh();
}

// ---- the tab ---------------------------------------------------------------------------------

InternetTabView InternetTab::create(InternetScanFn scan, SpawnFn spawn) {
  // The tab must be owned by a shared_ptr from the start, since run() takes weak_from_this() for
  // its worker.
  std::shared_ptr<InternetTab> tab(new InternetTab());
  tab->scan_ = std::move(scan);
  tab->spawn_ = std::move(spawn);
  tab->speed = newSpeedPanel();
  tab->latency = newLatencyPanel();
  tab->dns = newDNSPanel();

  // The progress bar stays stopped and hidden until a run starts.
  tab->progress = tk::ProgressBarInfinite::create();
  tab->progress->stop();
  tab->progress->hide();
  // The button starts without a handler because the handler captures the tab, which must exist
  // first. The tab keeps the button only weakly and locks it before use, so the button owns the
  // tab and not the other way round.
  auto button = tk::Button::create(kRunTest, {});
  button->setImportance(tk::Importance::High);
  // The handler keeps the tab alive for as long as the tree lives.
  button->setOnTapped([tab] { tab->run(); });
  tab->button = button;
  auto controls = tk::Border::create(nullptr, nullptr, nullptr, button, tab->progress);
  tab->status = wrappingLabel(kReady);

  auto column = tk::VBox::create({wrappingLabel(kIntro), controls, tab->status, tab->speed->widget,
                                  tab->latency->widget, tab->dns->widget});
  return {tk::VScroll::create(tk::Padded::create(column)), tab};
}

// Read under the same lock that run() and complete() take when they change running_.
bool InternetTab::running() const {
  std::lock_guard lock(mu_);
  return running_;
}

void InternetTab::run() {
  {
    std::lock_guard lock(mu_);
    // A second press while a run is in flight returns here without touching any widget.
    if (running_) return;
    running_ = true;
  }
  // The panels, status, progress bar and button all switch to their running state on this thread
  // before the worker is spawned.
  speed->setRunning();
  latency->setRunning();
  dns->setRunning();
  setText(status, kTesting);
  progress->show();
  progress->start();
  if (auto b = button.lock()) {
    b->disable();
    b->setText(kRunning);
  }

  // The worker touches no widget: it hands the result back through the event loop's queue.
  spawn_([scan = scan_, weak = weak_from_this()] {
    // The worker owns a copy of the scan function and only a weak reference to the tab, so a tab
    // destroyed mid-run is not kept alive and its result is dropped. The elapsed time covers the
    // scan call alone.
    auto [ctx, release] = core::withTimeout(core::Context::background(), kTestDeadline);
    const auto start = core::Clock::now();
    auto result = scan(ctx);
    const auto elapsed = roundToSeconds(core::Clock::now() - start);
    // A scan that returns null becomes an empty result, so complete can dereference it. Every
    // panel then shows its failure text, and runOutcome marks all four checks failed, which gives
    // the nothing-measured status.
    if (!result) result = std::make_shared<network::Result>();
    tk::runOnMain([weak, result = std::move(result), elapsed] {
      if (auto t = weak.lock()) t->complete(result, elapsed);
    });
    // The deadline is released only after the completion has been queued.
    release();
  });
}

void InternetTab::complete(std::shared_ptr<network::Result> result, std::chrono::seconds elapsed) {
  // Runs on the event loop. running_ is cleared last, after every panel and the status show the
  // result, so run() turns away presses until then.
  progress->stop();
  progress->hide();
  if (auto b = button.lock()) {
    b->enable();
    b->setText(kRunAgain);
  }
  speed->render(result->Speed.get());
  latency->render(result->Latency.get());
  dns->render(result->DNS.get());
  setText(status, completionStatus(runOutcome(*result), elapsed));
  std::lock_guard lock(mu_);
  running_ = false;
}

tk::ObjectPtr internetTab(const std::shared_ptr<tk::Window>&) {
  auto view = InternetTab::create(network::Scan, [](std::function<void()> worker) {
    // A run is never waited for: the process may end with it in flight.
    core::startDetached(std::move(worker));
  });
  return view.root;
}

}  // namespace pelloran::app
