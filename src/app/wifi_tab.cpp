/*
 * Builds and drives the Wi-Fi tab: a meter card with a verdict headline, advice and a strip of
 * history bars, a permission banner, and a form of connection details. A sampler thread captures a
 * sample every period and posts each one to the event-loop thread, where renderSample appends it
 * to the shared WifiRenderState, trims the history, updates the banner, and repaints the headline,
 * the bars whose tier changed and every detail row. Each formatter turns one sample into one row's
 * text, with a dash wherever the sample carries no figure. The platform's word table supplies the
 * texts that differ between systems and the settings page the banner opens.
 */
#include "app/wifi_tab.h"

#include <utility>

#include "app/shell.h"
#include "app/system_settings.h"
#include "app/tabs.h"
#include "core/text.h"
#include "ui/theme.h"

namespace pelloran::app {
namespace {

using wifi::Sample;

constexpr const char* kDash = "\u2014";

constexpr const char* kIntro =
    "Walk around your home or office while watching the meter below. Anywhere the strip stays "
    "green is a reliable spot to work, stream, or take a video call from.";
constexpr const char* kStartHeadline = "Reading Wi-Fi\u2026";
// Under the strip's two ends: 30 samples 2 s apart reach back about a minute.
constexpr const char* kCaptionOldest = "1 minute ago";
constexpr const char* kCaptionNewest = "now";
// Ties the caption to the strip: changing the history length or the sample period without the
// other stops the build.
static_assert(kHistoryLength * kSamplePeriod == std::chrono::minutes(1));

// The order must match the rows array in renderSample; the two are paired by index.
constexpr const char* kRowCaptions[kDetailRows] = {
    "Connected to",    "Router latency", "Packet loss",     "Signal strength",
    "Link speed",      "Channel / band", "Default gateway", "Networks on this channel",
    "Location access",
};

constexpr const char* kNeedsPermissionHeadline = "Wi-Fi info needs permission";
constexpr const char* kNeedsPermissionAdvice =
    "Grant location access to Pelloran (see the banner above) and Wi-Fi network details will "
    "appear.";
constexpr const char* kRestartHeadline = "Restart to refresh Wi-Fi";
constexpr const char* kNotOnWifiHeadline = "Not on Wi-Fi";
constexpr const char* kHiddenNetwork = "Hidden (restart Pelloran to refresh)";
constexpr const char* kNotOnWifiRow = "Not on Wi-Fi (wired connection or Wi-Fi off)";
constexpr const char* kWithheldNetwork = "Hidden until location access is allowed";

constexpr const char* kBannerTitle = "Location permission needed";
constexpr const char* kRouterSilent = "\u2014 (the router did not answer)";

using core::format;

// The cast makes each int64_t match %lld whether the platform's int64_t is long or long long.
long long ll(std::int64_t v) {
  return static_cast<long long>(v);
}

tk::Color withAlpha(tk::Color c, std::uint8_t a) {
  c.a = a;
  return c;
}

// The meter's tier colour, headline and advice line, as verdictFor chooses them.
struct Verdict {
  std::int64_t tier;
  std::string headline;
  std::string advice;
};

// The cases run in the same order as barTier's.
Verdict verdictFor(const Sample& s, const PlatformWords& words) {
  if (s.Connected) {
    auto r = wifi::Rate(s);
    return {r.Tier, std::move(r.Headline), std::move(r.Detail)};
  }
  if (s.LocationStatus != wifi::LocationGranted)
    return {wifi::TierPoor, kNeedsPermissionHeadline, kNeedsPermissionAdvice};
  // Granted, not connected, yet a non-zero RSSI: the case the restart advice describes, shown at
  // the usable tier.
  if (s.RSSIdBm != 0) return {wifi::TierUsable, kRestartHeadline, words.restartAdvice};
  return {wifi::TierPoor, kNotOnWifiHeadline, words.notOnWifiAdvice};
}

// Follows the same case order as verdictFor, so the row and the headline always agree on which
// case a sample is in.
std::string connectedTo(const Sample& s) {
  if (s.Connected) return orDash(s.SSID);
  // Withheld details say nothing about whether Wi-Fi is up.
  if (s.LocationStatus != wifi::LocationGranted) return kWithheldNetwork;
  if (s.RSSIdBm != 0) return kHiddenNetwork;
  return kNotOnWifiRow;
}

// Ping and loss stay blank unless the sample is connected and carries a gateway address.
bool gatewayUnknown(const Sample& s) {
  return !s.Connected || s.GatewayIP.empty();
}

std::string rawStatusName(std::int64_t raw, const PlatformWords& words) {
  // The platform's own name wins over the common ones: raw 5 on Windows gives raw=5 AccessDenied,
  // while raw 7 on either platform gives raw=7 UNRECOGNISED.
  if (const char* own = words.rawCodeName(raw)) return format("raw=%lld %s", ll(raw), own);
  switch (raw) {
    case 0:
      return "raw=0 NotDetermined";
    case 1:
      return "raw=1 Restricted";
    case 2:
      return "raw=2 Denied";
    case 3:
      return "raw=3 AuthorizedAlways";
    case 4:
      return "raw=4 AuthorizedWhenInUse";
    default:
      return format("raw=%lld UNRECOGNISED", ll(raw));
  }
}

}  // namespace

// ---- small builders --------------------------------------------------------------------------

std::shared_ptr<tk::Text> boldLabel(std::string text) {
  return textOf(std::move(text), 13, {.bold = true}, ui::ColorText);
}

tk::Color barEmpty() {
  return withAlpha(ui::ColorBorder, 80);
}

std::shared_ptr<StripBar> StripBar::create() {
  auto bar = std::make_shared<StripBar>();
  bar->setFill(barEmpty());
  bar->setCornerRadius(0);
  // No rounding and a 14 by 56 minimum; the bar starts in the faint empty colour until a sample
  // fills it.
  bar->setMinSize({14, 56});
  return bar;
}

void StripBar::repaint(tk::Color fill) {
  setFill(fill);
  refresh();
  ++repaints_;
}

// ---- formatters ------------------------------------------------------------------------------

std::string orDash(std::string s) {
  return s.empty() ? kDash : s;
}

// Any tier other than the three named ones, poor included, paints in the poor colour; good is the
// success colour at alpha 180.
tk::Color tierColour(std::int64_t tier) {
  switch (tier) {
    case wifi::TierExcellent:
      return ui::ColorSuccess;
    case wifi::TierGood:
      return withAlpha(ui::ColorSuccess, 180);
    case wifi::TierUsable:
      return ui::ColorWarning;
    default:
      return ui::ColorPoor;
  }
}

std::int64_t barTier(const Sample& s) {
  // Same order as verdictFor but only the tier, so each bar's colour matches the headline its
  // sample had.
  if (s.Connected) return wifi::Rate(s).Tier;
  if (s.LocationStatus != wifi::LocationGranted) return wifi::TierPoor;
  if (s.RSSIdBm != 0) return wifi::TierUsable;
  return wifi::TierPoor;
}

std::string formatPing(const Sample& s) {
  if (gatewayUnknown(s)) return kDash;
  // A ping of 0 ms is read as no answer: this row says the router was silent, and the loss row
  // shows a dash.
  if (s.GatewayPingMs == 0) return kRouterSilent;
  return format("%lld ms", ll(s.GatewayPingMs));
}

std::string formatLoss(const Sample& s) {
  if (gatewayUnknown(s) || s.GatewayPingMs == 0) return kDash;
  return format("%lld%%", ll(s.GatewayLossPct));
}

std::string formatSignal(const Sample& s) {
  if (!s.Connected || s.RSSIdBm == 0) return kDash;
  // Example: -65 dBm is solid, -66 moderate, -76 weak; 0 dBm counts as no reading and shows a
  // dash.
  const char* word = s.RSSIdBm >= -50   ? "excellent"
                     : s.RSSIdBm >= -65 ? "solid"
                     : s.RSSIdBm >= -75 ? "moderate"
                                        : "weak";
  return format("%lld dBm  (%s)", ll(s.RSSIdBm), word);
}

std::string formatLinkSpeed(const Sample& s) {
  if (!s.Connected || s.LinkSpeedMbps == 0) return kDash;
  // From 1000 Mbps up, one decimal of Gbps: 1200 gives 1.2 Gbps, while 866 stays 866 Mbps.
  if (s.LinkSpeedMbps >= 1000)
    return format("%.1f Gbps", static_cast<double>(s.LinkSpeedMbps) / 1000.0);
  return format("%lld Mbps", ll(s.LinkSpeedMbps));
}

std::string formatChannel(const Sample& s) {
  if (!s.Connected) return kDash;
  // Channel and band may each be missing: with both, the channel number and the band are joined by
  // a dot; with only the band, the band alone; with only the channel, channel N; with neither, a
  // dash.
  if (s.Channel == 0 && s.Band.empty()) return kDash;
  if (s.Band.empty()) return format("channel %lld", ll(s.Channel));
  if (s.Channel == 0) return s.Band;
  return format("channel %lld \u00B7 %s", ll(s.Channel), s.Band.c_str());
}

std::string formatAPs(const Sample& s) {
  // Without a channel the count means nothing, so it shows a dash; 0, 1 and more each get their
  // own wording.
  if (!s.Connected || s.Channel == 0) return kDash;
  if (s.APsOnChannel == 0) return "none \u2014 your channel is uncongested";
  if (s.APsOnChannel == 1) return "1 other network sharing this channel";
  return format("%lld other networks sharing this channel", ll(s.APsOnChannel));
}

std::string formatLocationStatus(wifi::LocationStatus status, std::optional<std::int64_t> raw,
                                 const PlatformWords& words) {
  // Only a granted status with no raw code uses the platform's not-asked text, and only where the
  // platform has one.
  if (status == wifi::LocationGranted && !raw && words.locationNotAsked)
    return words.locationNotAsked;
  const std::string name = raw ? rawStatusName(*raw, words) : std::string();
  // dotted and bracketed append the raw name only when a raw code came with the status; for
  // example, Denied with raw 2 reads Denied (raw=2 Denied), followed by the platform's re-enable
  // hint.
  auto dotted = [&](std::string s) { return raw ? s + " \u00B7 " + name : s; };
  auto bracketed = [&](std::string s) { return raw ? s + " (" + name + ")" : s; };
  switch (status) {
    case wifi::LocationGranted:
      return dotted("Granted \u2713");
    case wifi::LocationNotDetermined:
      return bracketed("Not yet decided") + " \u2014 " + words.promptPending;
    case wifi::LocationDenied:
      return bracketed("Denied") + " \u2014 " + words.reEnable;
    default:
      return dotted("Unknown");
  }
}

// ---- the permission banner -------------------------------------------------------------------

PermissionBanner buildPermissionBanner(const std::shared_ptr<tk::Window>&,
                                       const PlatformWords& words, OpenSettings open) {
  auto back = tk::Rectangle::create(ui::ColorHeader);
  auto stripe = tk::Rectangle::create(ui::ColorWarning);
  stripe->setMinSize({4, 0});

  auto title = tk::Border::create(nullptr, nullptr, tk::Icon::create("warning"), nullptr,
                                  textOf(kBannerTitle, 14, {.bold = true}, ui::ColorText));
  // Starts empty: the update callback writes the platform's text each time it shows the banner.
  auto body = wrappingLabel("");
  // No desktop program can grant itself location access: both buttons open the page where the
  // user allows it, where the system has one.
  auto openPage = [&words, open = std::move(open)] {
    // Where the platform has no settings page, both buttons do nothing. The word table is held by
    // reference, so it must outlive the banner.
    if (words.locationSettings != nullptr) open(words.locationSettings);
  };
  auto grant = tk::Button::create("Grant permission", openPage);
  grant->setImportance(tk::Importance::High);
  auto settings = tk::Button::create("Open Location Settings", openPage);
  settings->setImportance(tk::Importance::Medium);
  auto buttons = tk::HBox::create({grant, settings, tk::Spacer::create()});

  auto column = tk::Padded::create(tk::VBox::create({title, body, buttons}));
  auto front = tk::Border::create(nullptr, nullptr, stripe, nullptr, column);
  auto banner = tk::Padded::create(tk::Stack::create({back, front}));
  banner->hide();

  // Hiding keeps the body and buttons as they were; statuses 1 and 2 rewrite them every time.
  UpdateBanner update = [banner, body, grant, settings, &words](wifi::LocationStatus status) {
    if (status == wifi::LocationNotDetermined) {
      body->setText(words.bannerNotDetermined);
      grant->show();
      settings->hide();
      banner->show();
    } else if (status == wifi::LocationDenied) {
      body->setText(words.bannerDenied);
      grant->hide();
      settings->show();
      banner->show();
    } else {
      banner->hide();
    }
  };
  return {banner, std::move(update)};
}

// ---- rendering -------------------------------------------------------------------------------

void renderSample(WifiRenderState& st, Sample s) {
  // Push then trim keeps at most kHistoryLength samples, oldest first; the reserve in the view
  // builder leaves room for the one extra.
  st.history.push_back(std::move(s));
  if (st.history.size() > kHistoryLength) st.history.erase(st.history.begin());
  const Sample& latest = st.history.back();

  st.updateBanner(latest.LocationStatus);

  auto verdict = verdictFor(latest, *st.words);
  st.headline->setColor(tierColour(verdict.tier));
  st.headline->setText(std::move(verdict.headline));
  st.headline->refresh();
  st.advice->setText(std::move(verdict.advice));

  // The newest sample is the rightmost bar; only bars whose tier changed are repainted.
  const std::size_t empty = kHistoryLength - st.history.size();
  // Bars are right-aligned: with a history length of 30 and 3 samples, empty is 27, bars 0 to 26
  // get tier -1 and bars 27 to 29 show samples 0 to 2.
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    const std::int64_t t = i < empty ? -1 : barTier(st.history[i - empty]);
    if (st.lastTiers[i] == t) continue;
    st.bars[i]->repaint(t < 0 ? barEmpty() : tierColour(t));
    st.lastTiers[i] = t;
  }

  // Built in kRowCaptions order; every row is rewritten on each sample, whether or not its text
  // changed.
  const std::string rows[kDetailRows] = {
      connectedTo(latest),
      formatPing(latest),
      formatLoss(latest),
      formatSignal(latest),
      formatLinkSpeed(latest),
      formatChannel(latest),
      orDash(latest.GatewayIP),
      formatAPs(latest),
      formatLocationStatus(latest.LocationStatus, latest.LocationStatusRaw, *st.words),
  };
  for (std::size_t i = 0; i < kDetailRows; ++i) st.values[i]->setText(rows[i]);
}

// ---- sampling --------------------------------------------------------------------------------

void TickSchedule::take(core::Clock::time_point now) {
  // Example with a 2 s period: next_ at 10 s, tick taken at 15 s. next_ becomes 12; since 15 ≥ 12,
  // it gains 2 × ((15 − 12) / 2 + 1) = 4 and lands on 16, the first grid point after now. Taken at
  // 11 s, next_ just becomes 12.
  next_ += period_;
  // Grid points that passed meanwhile are dropped: the tick being taken stood for them.
  if (now >= next_) next_ += period_ * ((now - next_) / period_ + 1);
}

std::thread startSampler(core::Context ctx, CaptureFn capture, core::Clock::duration period,
                         RenderFn render) {
  // The thread owns its copies of the context, capture and render; capture runs on this thread,
  // and render runs only through runOnMain on the event-loop thread.
  return std::thread(
      [ctx = std::move(ctx), capture = std::move(capture), period, render = std::move(render)] {
        auto sample = [&] {
          Sample s = capture(ctx);
          // The render gets its own copy: the next capture cannot change a sample waiting in line.
          tk::runOnMain([render, s = std::move(s)] { render(s); });
        };
        sample();
        // Started only now, so the second capture begins one period after the first one ended.
        TickSchedule ticks(core::Clock::now(), period);
        for (;;) {
          const auto now = core::Clock::now();
          // A due tick skips the wait; otherwise a sleep cut short (sleepFor returning false) ends
          // the thread, and a context found done after the sleep ends it too.
          if (!ticks.due(now) && !core::sleepFor(ctx, ticks.next() - now)) return;
          if (ctx.done()) return;
          ticks.take(core::Clock::now());
          sample();
        }
      });
}

// ---- the tab ---------------------------------------------------------------------------------

WifiTabView buildWifiTabView(const std::shared_ptr<tk::Window>& window, const PlatformWords& words,
                             OpenSettings open) {
  // The state is shared between the view and the render callback; words points at a table that
  // must outlive it.
  auto st = std::make_shared<WifiRenderState>();
  st->words = &words;

  auto intro = wrappingLabel(kIntro);
  auto [banner, updateBanner] = buildPermissionBanner(window, words, std::move(open));

  st->headline = textOf(kStartHeadline, 22, {.bold = true}, ui::ColorText);
  st->advice = wrappingLabel(words.startAdvice);

  auto strip = tk::HBox::create();
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    st->bars[i] = StripBar::create();
    // -1 marks a bar as empty, the same value renderSample computes for missing samples, so the
    // first render repaints only the bars that receive a sample.
    st->lastTiers[i] = -1;
    strip->add(st->bars[i]);
  }

  // The caption's column is as wide as the strip, whatever room the card gives: its ends sit
  // under the oldest and the newest bar.
  auto caption = tk::Border::create(
      nullptr, nullptr, textOf(kCaptionOldest, 11, {}, ui::ColorTextMuted),
      textOf(kCaptionNewest, 11, {}, ui::ColorTextMuted, tk::Alignment::Trailing), nullptr);
  auto stripColumn = tk::HBox::create({tk::VBox::create({strip, caption})});
  auto separator = tk::Separator::create();
  auto meter = tk::VBox::create({st->headline, st->advice, separator, stripColumn});
  auto cardBack = tk::Rectangle::create(ui::ColorSurface);
  cardBack->setMinSize({0, 220});
  auto accent = tk::Rectangle::create(ui::ColorAccent);
  accent->setMinSize({4, 220});
  auto card = tk::Padded::create(
      tk::Stack::create({cardBack, tk::Border::create(nullptr, nullptr, accent, nullptr,
                                                      tk::Padded::create(meter))}));

  auto form = tk::Form::create();
  for (std::size_t i = 0; i < kDetailRows; ++i) {
    st->values[i] = tk::Label::create(kDash);
    form->append(boldLabel(kRowCaptions[i]), st->values[i]);
  }
  auto details = framedPanel(panelHeading("Connection details"), form);

  // One slot beyond the history length, because renderSample pushes before it trims.
  st->history.reserve(kHistoryLength + 1);
  st->updateBanner = std::move(updateBanner);

  auto root =
      tk::VScroll::create(tk::Padded::create(tk::VBox::create({intro, banner, card, details})));
  return {root, st};
}

WifiTab buildWifiTab(const std::shared_ptr<tk::Window>& window, core::Context ctx,
                     CaptureFn capture, core::Clock::duration period) {
  auto view = buildWifiTabView(window);
  // The render callback holds the state, so the state stays alive while the sampler runs or a
  // render is queued.
  RenderFn render = [st = view.state](Sample s) { renderSample(*st, std::move(s)); };
  auto sampler = startSampler(std::move(ctx), std::move(capture), period, std::move(render));
  return {std::move(view), std::move(sampler)};
}

tk::ObjectPtr wifiTab(const std::shared_ptr<tk::Window>& window) {
  // Uses the real capture and sample period; the sampler thread is detached, and only the view's
  // root goes to the tab bar.
  auto tab = buildWifiTab(window, core::Context::background(), wifi::Capture, kSamplePeriod);
  // It samples for the life of the process; the shell leaves without waiting for it.
  tab.sampler.detach();
  return tab.view.root;
}

}  // namespace pelloran::app
