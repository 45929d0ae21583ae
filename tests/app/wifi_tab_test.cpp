/*
 * Tests the Wi-Fi tab: the tab as built, how a rendered Sample sets its headline, advice, details
 * rows and bar strip, the text helpers behind each row, the per-platform word tables, the
 * permission banner, and the worker that captures samples and hands them to the loop. Most tests
 * build the tab through the fixture and then call app::renderSample on the view's WifiRenderState,
 * which keeps the widgets, the sample history and the last tier drawn per bar across calls.
 * Results delivered by the sampler run only when the main queue is drained, so the worker tests
 * drain it themselves, before and after joining the worker.
 */
#include "app/wifi_tab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform_texts.h"
#include "toolkit/recording_painter.h"
#include "toolkit/text.h"
#include "toolkit/tree.h"
#include "ui/theme.h"

namespace {

using namespace pelloran;
using namespace std::chrono_literals;
using app::kHistoryLength;
using wifi::Sample;

// The text each details value shows when there is nothing to show, and the reference for every "no
// reading" case below.
const std::string kDash = "\u2014";

using pelloran::testing::PlatformTexts;
using pelloran::testing::platformTexts;
using pelloran::testing::runningTexts;

using tk::testing::all;

// Returns the first object that all<T> yields and that passes pred, so the hit follows the order
// all<T> walks the tree in. An empty pred accepts the first object of type T, and nullptr comes
// back when nothing matches.
template <class T>
std::shared_ptr<T> find(const tk::ObjectPtr& root, std::function<bool(const T&)> pred = {}) {
  for (auto& t : all<T>(root))
    if (!pred || pred(*t)) return t;
  return nullptr;
}

// Matches the whole label exactly. The captured reference is used only while find runs.
std::shared_ptr<tk::Button> button(const tk::ObjectPtr& root, const std::string& text) {
  return find<tk::Button>(root, [&](const tk::Button& b) { return b.text() == text; });
}

// Visible only when it and every ancestor are.
bool shown(const tk::ObjectPtr& root, const tk::Object* target) {
  // A hidden node hides everything beneath it, so the search does not go below it. A null root, or
  // a target that is null or not in the tree, gives false.
  if (!root || !root->visible()) return false;
  if (root.get() == target) return true;
  for (const auto& c : root->children())
    if (shown(c, target)) return true;
  return false;
}

// A copy of c with only its alpha replaced. The tier 2 colour is ColorSuccess at alpha 180.
tk::Color alpha(tk::Color c, std::uint8_t a) {
  c.a = a;
  return c;
}

// Each test gets a fresh tab built on the window's default words. The theme is installed once for
// the whole suite, before any tab exists.
class WifiTab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { tk::setCurrentTheme(std::make_shared<ui::kestovaTheme>()); }
  // Building anew for every test starts the repaint counters, lastTiers and history from nothing,
  // and the repaint checks below count from zero.
  void SetUp() override {
    window = tk::App::create("io.kestova.pelloran")->newWindow("Pelloran by Kestova");
    view = app::buildWifiTabView(window);
    st = view.state;
  }

  // One entry per details row, in the order of st->values: 0 is "Connected to", 6 is "Default
  // gateway" and 8 is "Location access".
  std::vector<std::string> rowTexts() const {
    std::vector<std::string> out;
    for (const auto& v : st->values) out.push_back(v->text());
    return out;
  }
  // Index 0 is the leftmost, oldest bar and the last index the newest.
  std::vector<int> repaints() const {
    std::vector<int> out;
    for (const auto& b : st->bars) out.push_back(b->repaints());
    return out;
  }

  // Kept so the strip and caption tests can set the tab as content and lay it out at a chosen
  // size.
  std::shared_ptr<tk::Window> window;
  app::WifiTabView view;
  // The same object as view.state, kept under a short name.
  std::shared_ptr<app::WifiRenderState> st;
};

// Rates as tier 3: -45 dBm falls in the "excellent" band (-50 and above), the router answers in 3
// ms and nothing is lost. The other fields keep their defaults, and on those this sample renders
// the granted location row.
Sample excellent() {
  Sample s;
  s.Connected = true;
  s.SSID = "Home";
  s.RSSIdBm = -45;
  s.LinkSpeedMbps = 866;
  s.Channel = 36;
  s.Band = "5 GHz";
  s.GatewayIP = "192.168.1.1";
  s.GatewayPingMs = 3;
  s.GatewayLossPct = 0;
  s.APsOnChannel = 2;
  return s;
}

// ---- the tab as built ------------------------------------------------------------------------

TEST_F(WifiTab, BuiltTabShowsItsStartTexts) {
  // The root is the scroller itself, and the first VBox inside it is the tab's column: intro,
  // banner and two more children.
  auto scroll = std::dynamic_pointer_cast<tk::VScroll>(view.root);
  ASSERT_TRUE(scroll);
  auto top = all<tk::VBox>(view.root).front();
  ASSERT_EQ(top->children().size(), 4u);

  auto intro = std::dynamic_pointer_cast<tk::Label>(top->children()[0]);
  ASSERT_TRUE(intro);
  EXPECT_EQ(intro->text(),
            "Walk around your home or office while watching the meter below. Anywhere the strip "
            "stays green is a reliable spot to work, stream, or take a video call from.");
  EXPECT_EQ(intro->wrapping(), tk::Wrapping::Word);
  // The banner is the column's second child, which the banner tests below also rely on.
  EXPECT_FALSE(top->children()[1]->visible()) << "the banner starts hidden";

  EXPECT_EQ(st->headline->text(), "Reading Wi-Fi\u2026");
  EXPECT_EQ(st->headline->textSize(), 22);
  EXPECT_TRUE(st->headline->style().bold);
  EXPECT_EQ(st->headline->color(), ui::ColorText);
  EXPECT_EQ(st->advice->text(), runningTexts().words->startAdvice);
  EXPECT_EQ(st->advice->wrapping(), tk::Wrapping::Word);

  // Every bar starts empty with tier -1, a tier no sample is given, so the first sample to reach a
  // bar always differs from what it shows and paints it.
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    EXPECT_EQ(st->bars[i]->fill(), app::barEmpty()) << i;
    EXPECT_EQ(st->bars[i]->minSize(), (tk::Size{14, 56}));
    EXPECT_EQ(st->bars[i]->cornerRadius(), 0);
    EXPECT_EQ(st->bars[i]->repaints(), 0);
    EXPECT_EQ(st->lastTiers[i], -1);
  }
  // The empty colour is pinned so the paint count below can pick the bars out by colour.
  EXPECT_EQ(app::barEmpty(), (tk::Color{0x32, 0x3E, 0x58, 80}));
  EXPECT_TRUE(st->history.empty());

  // The strip's two captions, oldest end and newest end.
  for (const char* word : {"1 minute ago", "now"}) {
    auto caption = find<tk::Text>(view.root, [&](const tk::Text& t) { return t.text() == word; });
    ASSERT_TRUE(caption) << word;
    EXPECT_EQ(caption->textSize(), 11);
    EXPECT_FALSE(caption->style().bold);
    EXPECT_EQ(caption->color(), ui::ColorTextMuted);
  }

  // The details form: bold captions in row order, a dash in every value.
  auto form = find<tk::Form>(view.root);
  ASSERT_TRUE(form);
  // Nine rows, each made of a caption cell followed by a value cell.
  const std::vector<std::string> captions = {
      "Connected to",   "Router latency", "Packet loss",     "Signal strength",
      "Link speed",     "Channel / band", "Default gateway", "Networks on this channel",
      "Location access"};
  auto cells = form->children();
  // 9 rows × 2 cells = 18, with cell 2i the caption and cell 2i+1 the value widget that
  // st->values[i] points to.
  ASSERT_EQ(cells.size(), 18u);
  for (std::size_t i = 0; i < captions.size(); ++i) {
    auto cap = std::dynamic_pointer_cast<tk::Text>(cells[2 * i]);
    ASSERT_TRUE(cap) << i;
    EXPECT_EQ(cap->text(), captions[i]);
    EXPECT_EQ(cap->textSize(), 13);
    EXPECT_TRUE(cap->style().bold);
    EXPECT_EQ(cap->color(), ui::ColorText);
    EXPECT_EQ(cells[2 * i + 1], st->values[i]);
    EXPECT_EQ(st->values[i]->text(), kDash);
    // Values never wrap, so a long value has to fit on one line instead.
    EXPECT_EQ(st->values[i]->wrapping(), tk::Wrapping::Off);
  }
  EXPECT_TRUE(find<tk::Text>(view.root, [](const tk::Text& t) {
    return t.text() == "Connection details" && t.textSize() == 16;
  }));
}

TEST_F(WifiTab, MeterCardLaysTheStripOutLeftToRight) {
  window->setContent(view.root);
  // 768 is wide enough for all the bars to sit on one row.
  window->layoutFor({768, 620});
  // Left to right, one row, 14 x 56 each, the padding between neighbours.
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    const auto b = st->bars[i]->bounds();
    EXPECT_EQ(b.width, 14) << i;
    EXPECT_EQ(b.height, 56) << i;
    if (i > 0) {
      const auto prev = st->bars[i - 1]->bounds();
      EXPECT_EQ(b.y, prev.y);
      // The pitch is 14 wide plus 6 padding, 20 in all, so bar 29 starts 29 × 20 = 580 right of
      // bar 0.
      EXPECT_EQ(b.x, prev.x + 14 + 6);
    }
  }
  // The card's surface is at least 220 high, its accent bar runs its full height, and the
  // strip sits inside it, below the headline and advice.
  auto card = find<tk::Rectangle>(view.root, [](const tk::Rectangle& r) {
    // A minimum height of 220 tells the meter card apart from the other surface and accent
    // rectangles in the tab.
    return r.fill() == ui::ColorSurface && r.minSize().height == 220;
  });
  auto accent = find<tk::Rectangle>(view.root, [](const tk::Rectangle& r) {
    return r.fill() == ui::ColorAccent && r.minSize().height == 220;
  });
  ASSERT_TRUE(card && accent);
  EXPECT_GE(card->bounds().height, 220);
  EXPECT_EQ(accent->bounds().height, card->bounds().height);
  EXPECT_EQ(accent->bounds().x, card->bounds().x);
  const auto first = st->bars[0]->bounds();
  EXPECT_GT(first.y, st->advice->bounds().y);
  // The accent bar is 4 wide, so the strip starts strictly right of it.
  EXPECT_GT(first.x, accent->bounds().x + 4);
  EXPECT_LE(first.y + first.height, card->bounds().y + card->bounds().height);

  // Painting the card draws every bar in the empty colour.
  tk::testing::RecordingPainter p;
  // Nothing has been rendered yet, so each of the 30 bars is painted in the empty colour. Only the
  // 14-wide rectangles in that colour are counted.
  view.root->paint(p);
  int emptyBars = 0;
  for (const auto& d : p.drawn)
    if (d.kind == "rect" && d.color == app::barEmpty() && d.rect.width == 14) ++emptyBars;
  EXPECT_EQ(emptyBars, 30);
}

// Where the painter puts a one-line text's left and right ends.
struct Ends {
  // left and top come from where the text was drawn, and right from its measured width.
  float left = 0, right = 0, top = 0;
};
// Paints root and takes the first text drawn with exactly these words. The right end is left plus
// the width measured at the drawn size and face, so it marks where the glyphs stop and not how
// wide the recorded rectangle is. A text that was not drawn adds a failure and gives zeros.
Ends drawnEnds(const tk::ObjectPtr& root, const std::string& text) {
  tk::testing::RecordingPainter p;
  root->paint(p);
  for (const auto& d : p.drawn)
    if (d.kind == "text" && d.text == text) {
      const float w = tk::text::measure(text, d.size, d.face).width;
      return {d.rect.x, d.rect.x + w, d.rect.y};
    }
  ADD_FAILURE() << "\"" << text << "\" was not drawn";
  return {};
}

// The caption's ends sit under the strip's: "1 minute ago" starts under the oldest bar, "now"
// ends under the newest, however wide the card and whatever the scale of the fonts.
TEST_F(WifiTab, CaptionEndsUnderTheStripsEnds) {
  window->setContent(view.root);
  for (float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f}) {
    // The scale applies to every text measurement, so it is put back to 1 after the loop, or later
    // tests would measure at 2.
    tk::text::setScale(scale);
    for (float width : {560.0f, 640.0f, 768.0f, 975.0f, 1600.0f}) {
      SCOPED_TRACE(::testing::Message() << "scale " << scale << ", width " << width);
      window->layoutFor({width, 620});
      const tk::Rect oldest = st->bars.front()->bounds(), newest = st->bars.back()->bounds();
      const Ends minute = drawnEnds(view.root, "1 minute ago"), now = drawnEnds(view.root, "now");
      EXPECT_FLOAT_EQ(minute.left, oldest.x);
      EXPECT_FLOAT_EQ(now.right, newest.x + newest.width);
      // Both captions sit on one line below the strip.
      EXPECT_GT(now.top, newest.y + newest.height);
      EXPECT_FLOAT_EQ(now.top, minute.top);
    }
  }
  tk::text::setScale(1);
}

// ---- rendering -------------------------------------------------------------------------------

struct RenderCase {
  // rows holds the nine details values in the order of st->values.
  const char* name;
  Sample sample;
  std::string headline;
  tk::Color colour;
  std::string advice;
  std::vector<std::string> rows;
};

// These texts are the same on every platform. Only the words taken from PlatformTexts differ
// between runs.
const std::string kNeedsPermissionAdvice =
    "Grant location access to Pelloran (see the banner above) and Wi-Fi network details will "
    "appear.";
const std::string kNotOnWifiRow = "Not on Wi-Fi (wired connection or Wi-Fi off)";
const std::string kWithheldRow = "Hidden until location access is allowed";
const std::string kPingHint = "\u2014 (the router did not answer)";

// The cases on the given platform's words.
std::vector<RenderCase> renderCases(const PlatformTexts& texts) {
  std::vector<RenderCase> cases;
  const std::string d = kDash;
  const std::string kNotOnWifiAdvice = texts.words->notOnWifiAdvice;
  const std::string kRestartAdvice = texts.words->restartAdvice;
  const std::string kGranted = texts.grantedRow();
  {
    Sample s;
    // A default sample is not connected. Every Wi-Fi row is a dash, while the location row reads
    // as granted.
    cases.push_back({"not connected",
                     s,
                     "Not on Wi-Fi",
                     ui::ColorPoor,
                     kNotOnWifiAdvice,
                     {kNotOnWifiRow, d, d, d, d, d, d, d, kGranted}});
  }
  {
    // Off Wi-Fi a known gateway address is still shown, but its ping and loss stay dashes even
    // though both were measured.
    Sample s;
    s.GatewayIP = "10.0.0.1";
    s.GatewayPingMs = 4;
    s.GatewayLossPct = 10;
    cases.push_back({"not connected with a gateway",
                     s,
                     "Not on Wi-Fi",
                     ui::ColorPoor,
                     kNotOnWifiAdvice,
                     {kNotOnWifiRow, d, d, d, d, d, "10.0.0.1", d, kGranted}});
  }
  {
    // A signal level is present, yet with the permission undecided the network row is withheld and
    // nothing else is shown.
    Sample s;
    s.LocationStatus = wifi::LocationNotDetermined;
    s.RSSIdBm = -60;
    cases.push_back({"permission not decided",
                     s,
                     "Wi-Fi info needs permission",
                     ui::ColorPoor,
                     kNeedsPermissionAdvice,
                     {kWithheldRow, d, d, d, d, d, d, d, texts.notDeterminedRow()}});
  }
  {
    Sample s;
    s.LocationStatus = wifi::LocationDenied;
    cases.push_back({"permission denied",
                     s,
                     "Wi-Fi info needs permission",
                     ui::ColorPoor,
                     kNeedsPermissionAdvice,
                     {kWithheldRow, d, d, d, d, d, d, d, texts.deniedRow()}});
  }
  {
    // As the capture leaves it when the system refuses the connection's details.
    Sample s;
    // Raw code 5 is named by the table: "AccessDenied" on Windows and "UNRECOGNISED" on Linux
    // (refusedCode). The gateway address still shows.
    s.LocationStatus = wifi::LocationDenied;
    s.LocationStatusRaw = 5;
    s.GatewayIP = "10.0.0.1";
    s.GatewayPingMs = 4;
    cases.push_back({"WLAN calls refused",
                     s,
                     "Wi-Fi info needs permission",
                     ui::ColorPoor,
                     kNeedsPermissionAdvice,
                     {kWithheldRow, d, d, d, d, d, "10.0.0.1", d, texts.refusedRow()}});
  }
  {
    // Not connected but reporting a signal means the tab asks for a restart. Because a raw code is
    // reported, the location row is "Granted ✓" followed by the code on every table, and
    // grantedRow is not used.
    Sample s;
    s.RSSIdBm = -60;
    s.LocationStatusRaw = 3;
    cases.push_back({"signal without a network",
                     s,
                     "Restart to refresh Wi-Fi",
                     ui::ColorWarning,
                     kRestartAdvice,
                     {"Hidden (restart Pelloran to refresh)", d, d, d, d, d, d, d,
                      "Granted \u2713 \u00B7 raw=3 AuthorizedAlways"}});
  }
  {
    cases.push_back(
        {"connected, excellent",
         excellent(),
         "Excellent \u2014 you're in a great spot",
         ui::ColorSuccess,
         "Signal is strong (-45 dBm), router responds in 3 ms, no packet loss.",
         {"Home", "3 ms", "0%", "-45 dBm  (excellent)", "866 Mbps", "channel 36 \u00B7 5 GHz",
          "192.168.1.1", "2 other networks sharing this channel", kGranted}});
  }
  {
    // An empty SSID and gateway turn into dashes. 1000 Mbps shows as 1.0 Gbps and 0 neighbours as
    // "none". At -60 dBm the verdict is tier 2, in ColorSuccess at alpha 180.
    Sample s = excellent();
    s.SSID = "";
    s.RSSIdBm = -60;
    s.GatewayIP = "";
    s.GatewayPingMs = 0;
    s.LinkSpeedMbps = 1000;
    s.APsOnChannel = 0;
    cases.push_back({"connected, empty name, no gateway",
                     s,
                     "Good \u2014 fine for video calls and streaming",
                     alpha(ui::ColorSuccess, 180),
                     "Signal is solid (-60 dBm). Walking closer to your router may help.",
                     {d, d, d, "-60 dBm  (solid)", "1.0 Gbps", "channel 36 \u00B7 5 GHz", d,
                      "none \u2014 your channel is uncongested", kGranted}});
  }
  {
    // 0 dBm counts as "not reported": the signal row is a dash, the verdict a warning, and the
    // advice quotes the router's 20 ms and 0%.
    Sample s = excellent();
    s.RSSIdBm = 0;
    s.GatewayPingMs = 20;
    cases.push_back({"connected, signal not reported",
                     s,
                     "Couldn't read the signal strength",
                     ui::ColorWarning,
                     "Wi-Fi is connected, but the adapter didn't report a signal level. The router "
                     "responds in 20 ms with 0% packet loss.",
                     {"Home", "20 ms", "0%", d, "866 Mbps", "channel 36 \u00B7 5 GHz",
                      "192.168.1.1", "2 other networks sharing this channel", kGranted}});
  }
  {
    // With a gateway but a ping of 0 the ping row gives the hint. Loss is then a dash even at
    // 100%, and a single neighbour takes the singular wording.
    Sample s = excellent();
    s.RSSIdBm = -70;
    s.GatewayPingMs = 0;
    s.GatewayLossPct = 100;
    s.APsOnChannel = 1;
    cases.push_back(
        {"connected, gateway silent",
         s,
         "Usable, but you may notice buffering",
         ui::ColorWarning,
         "Signal is moderate (-70 dBm). Walking closer to your router may help.",
         {"Home", kPingHint, d, "-70 dBm  (moderate)", "866 Mbps", "channel 36 \u00B7 5 GHz",
          "192.168.1.1", "1 other network sharing this channel", kGranted}});
  }
  {
    // An 80 ms router makes the verdict poor despite a -45 dBm signal. Status 9 is unknown, and
    // raw -1 is UNRECOGNISED on both tables.
    Sample s = excellent();
    s.GatewayPingMs = 80;
    s.GatewayLossPct = 3;
    s.LocationStatus = 9;
    s.LocationStatusRaw = -1;
    cases.push_back(
        {"connected, slow router",
         s,
         "Poor \u2014 try moving closer to your router",
         ui::ColorPoor,
         "Router takes 80 ms to respond \u2014 your Wi-Fi link is slow or congested.",
         {"Home", "80 ms", "3%", "-45 dBm  (excellent)", "866 Mbps", "channel 36 \u00B7 5 GHz",
          "192.168.1.1", "2 other networks sharing this channel",
          "Unknown \u00B7 raw=-1 UNRECOGNISED"}});
  }
  return cases;
}

// The tab built on each platform's words.
class WifiTabWords : public WifiTab, public ::testing::WithParamInterface<PlatformTexts> {
 protected:
  void SetUp() override {
    window = tk::App::create("io.kestova.pelloran")->newWindow("Pelloran by Kestova");
    view = app::buildWifiTabView(window, *GetParam().words);
    st = view.state;
  }
};
// Gives the instances their platform names, "Windows" and "Linux", as test name suffixes.
std::string platformName(const ::testing::TestParamInfo<PlatformTexts>& p) {
  return p.param.platform;
}
INSTANTIATE_TEST_SUITE_P(Platforms, WifiTabWords, ::testing::ValuesIn(platformTexts()),
                         platformName);

TEST_P(WifiTabWords, RenderSetsVerdictAndRows) {
  // Checked before the first render, while the advice is still the start text from that table.
  EXPECT_EQ(st->advice->text(), GetParam().words->startAdvice);
  // The cases render one after another into the same state, so only the newest bar is checked
  // against each verdict.
  for (const auto& c : renderCases(GetParam())) {
    SCOPED_TRACE(c.name);
    app::renderSample(*st, c.sample);
    EXPECT_EQ(st->headline->text(), c.headline);
    EXPECT_EQ(st->headline->color(), c.colour);
    EXPECT_EQ(st->advice->text(), c.advice);
    EXPECT_EQ(rowTexts(), c.rows);
    // The newest bar takes the verdict's colour.
    EXPECT_EQ(st->bars.back()->fill(), c.colour);
  }
}

// The bands meet at -50/-51, -65/-66 and -75/-76. A disconnected sample gives a dash at any level.
TEST(WifiTabFormat, SignalWordsAndLinkSpeeds) {
  const std::vector<std::pair<std::int64_t, std::string>> signal = {
      {-30, "-30 dBm  (excellent)"}, {-50, "-50 dBm  (excellent)"},
      {-51, "-51 dBm  (solid)"},     {-65, "-65 dBm  (solid)"},
      {-66, "-66 dBm  (moderate)"},  {-75, "-75 dBm  (moderate)"},
      {-76, "-76 dBm  (weak)"},      {0, kDash}};
  for (const auto& [dbm, text] : signal) {
    Sample s;
    s.Connected = true;
    s.RSSIdBm = dbm;
    EXPECT_EQ(app::formatSignal(s), text) << dbm;
    s.Connected = false;
    EXPECT_EQ(app::formatSignal(s), kDash) << dbm;
  }
  // From 1000 up the speed is shown in Gbps with one decimal, so 1201 gives 1.2 Gbps. 0 gives a
  // dash.
  const std::vector<std::pair<std::int64_t, std::string>> speed = {
      {0, kDash},         {1, "1 Mbps"},      {999, "999 Mbps"},
      {1000, "1.0 Gbps"}, {2400, "2.4 Gbps"}, {1201, "1.2 Gbps"}};
  for (const auto& [mbps, text] : speed) {
    Sample s;
    s.Connected = true;
    s.LinkSpeedMbps = mbps;
    EXPECT_EQ(app::formatLinkSpeed(s), text) << mbps;
    s.Connected = false;
    EXPECT_EQ(app::formatLinkSpeed(s), kDash) << mbps;
  }
}

TEST(WifiTabFormat, ChannelBandAndNeighbours) {
  struct Case {
    bool connected;
    std::int64_t channel;
    std::string band;
    std::int64_t aps;
    std::string channelText, apsText;
  };
  // In these cases the neighbour count shows only together with a channel number. With the channel
  // at 0 the band is shown alone, and a missing band leaves "channel N".
  const std::vector<Case> cases = {
      {true, 0, "", 3, kDash, kDash},
      {true, 6, "", 0, "channel 6", "none \u2014 your channel is uncongested"},
      {true, 0, "2.4 GHz", 4, "2.4 GHz", kDash},
      {true, 149, "5 GHz", 1, "channel 149 \u00B7 5 GHz", "1 other network sharing this channel"},
      {true, 37, "6 GHz", 12, "channel 37 \u00B7 6 GHz", "12 other networks sharing this channel"},
      {false, 6, "2.4 GHz", 3, kDash, kDash},
  };
  for (const auto& c : cases) {
    Sample s;
    s.Connected = c.connected;
    s.Channel = c.channel;
    s.Band = c.band;
    s.APsOnChannel = c.aps;
    EXPECT_EQ(app::formatChannel(s), c.channelText) << c.channel << " " << c.band;
    EXPECT_EQ(app::formatAPs(s), c.apsText) << c.channel << " " << c.aps;
  }
}

TEST(WifiTabFormat, GatewayPingAndLoss) {
  struct Case {
    bool connected;
    std::string ip;
    std::int64_t ping, loss;
    std::string pingText, lossText;
  };
  // A ping of 0 at a known gateway gives the hint and makes loss a dash. An empty address or no
  // connection dashes both rows.
  const std::vector<Case> cases = {
      {true, "192.168.1.1", 7, 0, "7 ms", "0%"},      {true, "192.168.1.1", 12, 25, "12 ms", "25%"},
      {true, "192.168.1.1", 0, 40, kPingHint, kDash}, {true, "", 7, 5, kDash, kDash},
      {false, "192.168.1.1", 7, 5, kDash, kDash},
  };
  for (const auto& c : cases) {
    Sample s;
    s.Connected = c.connected;
    s.GatewayIP = c.ip;
    s.GatewayPingMs = c.ping;
    s.GatewayLossPct = c.loss;
    EXPECT_EQ(app::formatPing(s), c.pingText) << c.ip << " " << c.ping;
    EXPECT_EQ(app::formatLoss(s), c.lossText) << c.ip << " " << c.ping;
  }
  EXPECT_EQ(app::orDash(""), kDash);
  EXPECT_EQ(app::orDash("x"), "x");
}

// With no raw code, 0, 1 and 2 give the granted, undecided and denied rows, and any other status
// gives "Unknown".
TEST(WifiTabFormat, LocationStatusNamesTheRawCodeOnlyWhenReported) {
  // No capture reports one: the status alone.
  for (const auto& t : platformTexts()) {
    SCOPED_TRACE(t.platform);
    EXPECT_EQ(app::formatLocationStatus(0, std::nullopt, *t.words), t.grantedRow());
    EXPECT_EQ(app::formatLocationStatus(1, std::nullopt, *t.words), t.notDeterminedRow());
    EXPECT_EQ(app::formatLocationStatus(2, std::nullopt, *t.words), t.deniedRow());
    for (std::int64_t other : {3, 4, -1, 100})
      EXPECT_EQ(app::formatLocationStatus(other, std::nullopt, *t.words), "Unknown") << other;
  }
  const auto& words = app::kWindowsWords;
  // Codes 0 to 5 have names in the Windows table and any other value is UNRECOGNISED. 2^40 is
  // printed in full, so the code is not cut down to 32 bits.
  const std::vector<std::pair<std::int64_t, std::string>> raws = {
      {0, "raw=0 NotDetermined"},
      {1, "raw=1 Restricted"},
      {2, "raw=2 Denied"},
      {3, "raw=3 AuthorizedAlways"},
      {4, "raw=4 AuthorizedWhenInUse"},
      {5, "raw=5 AccessDenied"},
      {6, "raw=6 UNRECOGNISED"},
      {-3, "raw=-3 UNRECOGNISED"},
      {1LL << 40, "raw=1099511627776 UNRECOGNISED"}};
  for (const auto& [raw, name] : raws) {
    // With a code, "granted" and "unknown" append it after " · ", while "undecided" and "denied"
    // put it in parentheses before their advice.
    EXPECT_EQ(app::formatLocationStatus(0, raw, words), "Granted \u2713 \u00B7 " + name);
    EXPECT_EQ(app::formatLocationStatus(1, raw, words),
              "Not yet decided (" + name + ") \u2014 " + words.promptPending);
    EXPECT_EQ(app::formatLocationStatus(2, raw, words),
              "Denied (" + name + ") \u2014 " + words.reEnable);
    for (std::int64_t other : {3, 4, -1, 100})
      EXPECT_EQ(app::formatLocationStatus(other, raw, words), "Unknown \u00B7 " + name) << other;
  }
}

// The per-platform runs tell the tables apart only by words that differ, and a missing text
// would show as nothing at all.
TEST(PlatformWords, EveryTextIsSetAndDiffersBetweenPlatforms) {
  using Field = const char* app::PlatformWords::*;
  // Member pointers let one loop check the same text field in both tables.
  const std::pair<const char*, Field> fields[] = {
      {"thisMachine", &app::PlatformWords::thisMachine},
      {"startAdvice", &app::PlatformWords::startAdvice},
      {"notOnWifiAdvice", &app::PlatformWords::notOnWifiAdvice},
      {"restartAdvice", &app::PlatformWords::restartAdvice},
      {"bannerNotDetermined", &app::PlatformWords::bannerNotDetermined},
      {"bannerDenied", &app::PlatformWords::bannerDenied},
      {"promptPending", &app::PlatformWords::promptPending},
      {"reEnable", &app::PlatformWords::reEnable},
  };
  for (const auto& [name, field] : fields) {
    for (const auto& t : platformTexts()) {
      ASSERT_NE(t.words->*field, nullptr) << t.platform << " " << name;
      EXPECT_STRNE(t.words->*field, "") << t.platform << " " << name;
    }
    // Compares the contents of the strings, not their addresses.
    EXPECT_STRNE(app::kWindowsWords.*field, app::kLinuxWords.*field) << name;
  }
  for (const auto& t : platformTexts()) {
    SCOPED_TRACE(t.platform);
    ASSERT_NE(t.words->rawCodeName, nullptr);
    // Either a permission guards the Wi-Fi details and a page allows it, or the row says that
    // none is needed: never both, never neither.
    EXPECT_NE(t.words->locationNotAsked == nullptr, t.words->locationSettings == nullptr);
  }
}

// Under each build the tabs speak of that build's system.
TEST(PlatformWords, TheBuildUsesItsOwnSystemsTable) {
  // The build's table is identified by address, so a copy with the same words would not pass.
  EXPECT_EQ(&app::platformWords(), runningTexts().words) << runningTexts().platform;
}

TEST(WifiTabFormat, TierColours) {
  EXPECT_EQ(app::tierColour(3), ui::ColorSuccess);
  // The tier 2 colour is ColorSuccess's shade at alpha 180, the same one alpha() builds above.
  EXPECT_EQ(app::tierColour(2), (tk::Color{0x46, 0xC3, 0x91, 180}));
  EXPECT_EQ(app::tierColour(1), ui::ColorWarning);
  // Any tier outside 1 to 3 is poor.
  for (std::int64_t t : {0, -1, 4, 1000}) EXPECT_EQ(app::tierColour(t), ui::ColorPoor) << t;
}

TEST(WifiTabFormat, BarTierFollowsTheVerdictCases) {
  Sample s;
  // Default sample: nothing connected and no signal, tier 0.
  EXPECT_EQ(app::barTier(s), 0);
  s.RSSIdBm = -40;
  // Off Wi-Fi with a signal is the restart case, tier 1.
  EXPECT_EQ(app::barTier(s), 1) << "signal but no network";
  s.LocationStatus = 2;
  // A denial (status 2) outranks the signal.
  EXPECT_EQ(app::barTier(s), 0) << "permission first";
  s = excellent();
  EXPECT_EQ(app::barTier(s), 3);
  s.LocationStatus = 1;  // a connected sample is rated, whatever the permission says
  EXPECT_EQ(app::barTier(s), 3);
  s.RSSIdBm = -60;
  EXPECT_EQ(app::barTier(s), 2);
}

// ---- the strip -------------------------------------------------------------------------------

Sample ofTier(std::int64_t tier) {
  // Maps each tier to a level inside its band: -45 excellent, -60 solid, -70 moderate, -80 weak.
  Sample s = excellent();
  s.RSSIdBm = tier == 3 ? -45 : tier == 2 ? -60 : tier == 1 ? -70 : -80;
  return s;
}

TEST_F(WifiTab, FirstRenderPaintsOnlyTheRightmostBar) {
  // The first sample lands in the rightmost bar, and only that bar is painted.
  app::renderSample(*st, Sample{});
  std::vector<int> expected(kHistoryLength, 0);
  expected.back() = 1;
  EXPECT_EQ(repaints(), expected);
  EXPECT_EQ(st->bars.back()->fill(), ui::ColorPoor);
  EXPECT_EQ(st->lastTiers.back(), 0);
  for (std::size_t i = 0; i + 1 < kHistoryLength; ++i) {
    EXPECT_EQ(st->bars[i]->fill(), app::barEmpty());
    EXPECT_EQ(st->lastTiers[i], -1);
  }
  // The poor sample moves into bar 28, which is painted once, and bar 29 is painted again in
  // green.
  app::renderSample(*st, ofTier(3));
  EXPECT_EQ(st->bars[28]->fill(), ui::ColorPoor);
  EXPECT_EQ(st->bars[29]->fill(), ui::ColorSuccess);
  EXPECT_EQ(st->bars[28]->repaints(), 1);
  EXPECT_EQ(st->bars[29]->repaints(), 2);
}

TEST_F(WifiTab, StripShiftsLeftOnceFullAndKeepsTheLatest30) {
  // Tiers 0,1,2,3,0,1,... so every shift changes every bar.
  for (int k = 0; k < 31; ++k) app::renderSample(*st, ofTier(k % 4));
  ASSERT_EQ(st->history.size(), kHistoryLength);
  // Sample 0 is gone: bar i shows sample i + 1.
  for (std::size_t i = 0; i < kHistoryLength; ++i) {
    EXPECT_EQ(st->lastTiers[i], static_cast<std::int64_t>((i + 1) % 4)) << i;
    EXPECT_EQ(st->bars[i]->fill(), app::tierColour((i + 1) % 4)) << i;
  }
  // The oldest sample kept is sample 1, at the tier 1 level of -70 dBm.
  EXPECT_EQ(st->history.front().RSSIdBm, ofTier(1).RSSIdBm);
}

TEST_F(WifiTab, SteadyLinkRepaintsNothingAndAChangeRepaintsOnlyWhatMoved) {
  // The samples all share one tier, so a shift repaints only the bar each sample newly reaches.
  // After 30 renders every bar has been painted exactly once.
  for (int k = 0; k < 30; ++k) app::renderSample(*st, ofTier(3));
  // Each bar was painted once, when the sample reached it.
  EXPECT_EQ(repaints(), std::vector<int>(kHistoryLength, 1));
  // Once the strip is full, more of the same tier repaints nothing, and history stays capped at
  // 30.
  for (int k = 0; k < 5; ++k) app::renderSample(*st, ofTier(3));
  EXPECT_EQ(repaints(), std::vector<int>(kHistoryLength, 1));
  EXPECT_EQ(st->history.size(), kHistoryLength);

  // One poor sample: only the rightmost bar changes; as it moves left, each render repaints
  // the bar it leaves and the one it enters.
  app::renderSample(*st, ofTier(0));
  auto expected = std::vector<int>(kHistoryLength, 1);
  expected[29] = 2;
  EXPECT_EQ(repaints(), expected);
  // Poor moves into bar 28 and green returns to bar 29, so each of them is painted once more.
  app::renderSample(*st, ofTier(3));
  expected[28] = 2;
  expected[29] = 3;
  EXPECT_EQ(repaints(), expected);
  EXPECT_EQ(st->bars[28]->fill(), ui::ColorPoor);
  EXPECT_EQ(st->bars[29]->fill(), ui::ColorSuccess);
}

// ---- the banner ------------------------------------------------------------------------------

TEST_P(WifiTabWords, BannerFollowsTheStatus) {
  // Collects the addresses the banner asks the callback to open, so no real settings page is
  // opened.
  std::vector<std::string> opened;
  // update takes a location status and sets the banner's visibility, body and buttons from it.
  auto [banner, update] = app::buildPermissionBanner(
      window, *GetParam().words, [&](const std::string& uri) { opened.push_back(uri); });
  auto grant = button(banner, "Grant permission");
  auto settings = button(banner, "Open Location Settings");
  auto body = find<tk::Label>(banner);
  ASSERT_TRUE(grant && settings && body);
  EXPECT_EQ(grant->importance(), tk::Importance::High);
  EXPECT_EQ(settings->importance(), tk::Importance::Medium);
  auto icon = find<tk::Icon>(banner);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->name(), "warning");
  EXPECT_TRUE(find<tk::Text>(banner, [](const tk::Text& t) {
    return t.text() == "Location permission needed" && t.textSize() == 14 && t.style().bold;
  }));
  EXPECT_TRUE(find<tk::Rectangle>(banner, [](const tk::Rectangle& r) {
    return r.fill() == ui::ColorWarning && r.minSize() == tk::Size{4, 0};
  }));

  // Built: hidden, empty body, both buttons visible.
  EXPECT_FALSE(banner->visible());
  EXPECT_EQ(body->text(), "");
  EXPECT_TRUE(grant->visible() && settings->visible());

  const std::string notDetermined = GetParam().words->bannerNotDetermined;
  const std::string denied = GetParam().words->bannerDenied;

  // Undecided: a prompt can still be asked for, so only the grant button shows.
  update(1);
  EXPECT_TRUE(banner->visible());
  EXPECT_EQ(body->text(), notDetermined);
  EXPECT_TRUE(grant->visible());
  EXPECT_FALSE(settings->visible());

  // Denied: only the settings button shows.
  update(2);
  EXPECT_TRUE(banner->visible());
  EXPECT_EQ(body->text(), denied);
  EXPECT_FALSE(grant->visible());
  EXPECT_TRUE(settings->visible());

  // Hiding keeps what was inside.
  update(0);
  EXPECT_FALSE(banner->visible());
  EXPECT_EQ(body->text(), denied);
  EXPECT_FALSE(grant->visible());
  EXPECT_TRUE(settings->visible());

  for (wifi::LocationStatus other : {0, 3, -1, 42}) {
    // Going through status 1 each time means the banner is visible right before every other status
    // hides it.
    update(1);
    update(other);
    EXPECT_FALSE(banner->visible()) << other;
    EXPECT_TRUE(grant->visible()) << other;
  }

  // No program can grant itself the permission: both buttons open the system's location
  // settings where it has them, and change nothing in the banner.
  update(2);
  settings->tap();
  update(1);
  grant->tap();
  const std::string page = GetParam().locationSettings();
  const std::vector<std::string> want =
      page.empty() ? std::vector<std::string>{} : std::vector<std::string>{page, page};
  EXPECT_EQ(opened, want);
  // The taps left the banner unchanged, so the denial still shows it with the same body.
  update(2);
  EXPECT_TRUE(banner->visible());
  EXPECT_EQ(body->text(), denied);
}

// The sample after access was allowed again shows the readings: nothing of the refusal stays.
TEST_P(WifiTabWords, ReadingsReturnWithTheFirstSampleAfterAccessIsAllowed) {
  auto top = all<tk::VBox>(view.root).front();
  // The banner as placed in the tab's column, second child.
  auto banner = top->children()[1];
  Sample refused;
  refused.LocationStatus = wifi::LocationDenied;
  refused.LocationStatusRaw = 5;
  app::renderSample(*st, refused);
  ASSERT_TRUE(banner->visible());
  // Row 8 is "Location access".
  EXPECT_EQ(st->values[8]->text(), GetParam().refusedRow());

  // The next sample is connected and allowed: the banner hides and every row comes from the new
  // readings.
  app::renderSample(*st, excellent());
  EXPECT_FALSE(banner->visible());
  EXPECT_EQ(st->headline->text(), "Excellent \u2014 you're in a great spot");
  EXPECT_EQ(st->values[0]->text(), "Home");
  EXPECT_EQ(st->values[3]->text(), "-45 dBm  (excellent)");
  EXPECT_EQ(st->values[8]->text(), GetParam().grantedRow());
  // The strip keeps the refusal: bar 28 is poor and the new reading is in bar 29.
  EXPECT_EQ(st->bars[28]->fill(), ui::ColorPoor);
  EXPECT_EQ(st->bars[29]->fill(), ui::ColorSuccess);
}

TEST_F(WifiTab, RenderShowsTheBannerForTheSamplesStatus) {
  auto top = all<tk::VBox>(view.root).front();
  auto banner = top->children()[1];
  Sample s;
  s.LocationStatus = wifi::LocationDenied;
  app::renderSample(*st, s);
  EXPECT_TRUE(banner->visible());
  // Checked through every ancestor, so it is the button as the user sees it, with the denial
  // showing only the settings button.
  EXPECT_TRUE(shown(view.root, button(banner, "Open Location Settings").get()));
  EXPECT_FALSE(shown(view.root, button(banner, "Grant permission").get()));
  // A default sample has status 0, which hides the banner again.
  app::renderSample(*st, Sample{});
  EXPECT_FALSE(banner->visible());
}

// ---- the sampling worker ---------------------------------------------------------------------

TEST(TickSchedule, LateTicksCollapseIntoOne) {
  const core::Clock::time_point t0{};
  const auto p = 2000ms;
  // Ticks lie on a grid of period p counted from t0. due(now) holds once now reaches next(), and
  // take(now) moves next() to the first grid point after now, whatever points were passed on the
  // way.
  app::TickSchedule ticks(t0, p);
  EXPECT_EQ(ticks.next(), t0 + 2000ms);
  EXPECT_FALSE(ticks.due(t0 + 1999ms));
  EXPECT_TRUE(ticks.due(t0 + 2000ms));
  // On time: the next tick is one period on.
  ticks.take(t0 + 2000ms);
  EXPECT_EQ(ticks.next(), t0 + 4000ms);
  // A capture from 4 s to 9.5 s: the tick at 4 s is taken at 4 s, the ones at 6 s and 8 s
  // fall due meanwhile; one is taken at once, the other dropped.
  ticks.take(t0 + 4000ms);
  EXPECT_EQ(ticks.next(), t0 + 6000ms);
  EXPECT_TRUE(ticks.due(t0 + 9500ms));
  ticks.take(t0 + 9500ms);
  EXPECT_EQ(ticks.next(), t0 + 10000ms);
  EXPECT_FALSE(ticks.due(t0 + 9600ms));
  // Exactly on a grid point: that tick is the one taken.
  ticks.take(t0 + 14000ms);
  EXPECT_EQ(ticks.next(), t0 + 16000ms);
}

// A fake capture: numbered samples (in APsOnChannel), a chosen delay for some of them, and the
// time each one started and ended.
class FakeCapture {
 public:
  // delay is given each capture's number, counted from 1.
  explicit FakeCapture(std::function<core::Clock::duration(int)> delay)
      : delay_(std::move(delay)) {}

  // Runs on the worker thread. The count is atomic so the test thread can poll it, and the spans
  // are kept under the mutex for the same reason.
  Sample operator()(const core::Context& ctx) {
    const int n = ++count_;
    const auto start = core::Clock::now();
    // The delay is given the context, so the wait can see the context.
    core::sleepFor(ctx, delay_(n));
    {
      std::lock_guard<std::mutex> g(mu_);
      spans_.push_back({start, core::Clock::now()});
    }
    Sample s;
    // The sample carries its capture number in APsOnChannel, so the renders show which capture
    // each one came from and in what order.
    s.APsOnChannel = n;
    return s;
  }
  int count() const { return count_.load(); }
  // Returns a copy taken under the lock, so the caller can read it while the worker keeps adding.
  std::vector<std::pair<core::Clock::time_point, core::Clock::time_point>> spans() {
    std::lock_guard<std::mutex> g(mu_);
    return spans_;
  }

 private:
  std::function<core::Clock::duration(int)> delay_;
  std::atomic<int> count_{0};
  std::mutex mu_;
  std::vector<std::pair<core::Clock::time_point, core::Clock::time_point>> spans_;
};

// Drains the main queue, as the event loop would, until pred holds (bounded).
void runLoopUntil(const std::function<bool()>& pred) {
  // The 20 s bound makes a stuck worker fail the test instead of hanging it.
  const auto giveUp = core::Clock::now() + 20s;
  while (!pred() && core::Clock::now() < giveUp) {
    tk::detail::drainMainQueue();
    std::this_thread::sleep_for(1ms);
  }
  // One more drain runs whatever was queued between the last check and the loop ending.
  tk::detail::drainMainQueue();
}

TEST(Sampler, RendersEverySampleInCaptureOrderOnTheLoopThread) {
  FakeCapture fake([](int) { return 0ms; });
  std::vector<std::int64_t> rendered;
  const auto loopThread = std::this_thread::get_id();
  bool offLoop = false;
  // The worker ends once cancel() is called on this context. Each test cancels, then joins.
  auto [ctx, cancel] = core::withCancel(core::Context::background());
  auto worker = app::startSampler(
      ctx, [&fake](const core::Context& c) { return fake(c); }, 1ms,
      [&](Sample s) {
        // Set if any render runs on a thread other than the one that drains the queue.
        offLoop |= std::this_thread::get_id() != loopThread;
        rendered.push_back(s.APsOnChannel);
      });
  runLoopUntil([&] { return rendered.size() >= 25; });
  cancel();
  worker.join();
  // Renders queued before the worker stopped run here, so every capture has been rendered and the
  // counts can match.
  tk::detail::drainMainQueue();
  ASSERT_GE(rendered.size(), 25u);
  EXPECT_EQ(static_cast<int>(rendered.size()), fake.count());
  // Renders arrive numbered 1, 2, 3, …, one per capture, in order.
  for (std::size_t i = 0; i < rendered.size(); ++i) EXPECT_EQ(rendered[i], std::int64_t(i + 1));
  EXPECT_FALSE(offLoop);
}

TEST(Sampler, FirstSampleAtOnceAndTheTickerStartsAfterIt) {
  const auto period = 60ms;
  // The first capture outlasts several periods; the second still waits a full period after it.
  FakeCapture fake([](int n) { return n == 1 ? 200ms : 0ms; });
  std::vector<std::int64_t> rendered;
  auto [ctx, cancel] = core::withCancel(core::Context::background());
  auto worker = app::startSampler(
      ctx, [&fake](const core::Context& c) { return fake(c); }, period,
      [&](Sample s) { rendered.push_back(s.APsOnChannel); });
  runLoopUntil([&] { return rendered.size() >= 3; });
  cancel();
  worker.join();
  const auto spans = fake.spans();
  ASSERT_GE(spans.size(), 3u);
  // The ticker's first period starts when capture 1 ends, so periods that passed during it give no
  // tick.
  EXPECT_GE(spans[1].first - spans[0].second, period);
  // Half a period is allowed between the later captures.
  EXPECT_GE(spans[2].first - spans[1].second, period / 2);
}

TEST(Sampler, SlowCaptureCollapsesTicksInsteadOfQueueingThem) {
  const auto period = 40ms;
  // Capture 2 spans ten periods.
  FakeCapture fake([&](int n) { return n == 2 ? 10 * period : 0ms; });
  std::vector<std::int64_t> rendered;
  auto [ctx, cancel] = core::withCancel(core::Context::background());
  auto worker = app::startSampler(
      ctx, [&fake](const core::Context& c) { return fake(c); }, period,
      [&](Sample s) { rendered.push_back(s.APsOnChannel); });
  runLoopUntil([&] { return rendered.size() >= 6; });
  cancel();
  worker.join();
  tk::detail::drainMainQueue();
  const auto spans = fake.spans();
  ASSERT_GE(spans.size(), 6u);
  // Queued ticks would fire ten captures back to back once capture 2 ended. Collapsed, at most
  // the kept tick and the next grid tick fall within one period after it.
  const auto slowEnd = spans[1].second;
  int burst = 0;
  for (const auto& [start, end] : spans)
    if (start >= slowEnd && start < slowEnd + period) ++burst;
  EXPECT_LE(burst, 2);
  for (std::size_t i = 0; i < rendered.size(); ++i) EXPECT_EQ(rendered[i], std::int64_t(i + 1));
}

TEST(Sampler, CancelledWhileWaitingForATickEndsPromptly) {
  FakeCapture fake([](int) { return 0ms; });
  auto [ctx, cancel] = core::withCancel(core::Context::background());
  // With a one-hour period the worker is left waiting for its second tick right after the first
  // capture.
  auto worker = app::startSampler(
      ctx, [&fake](const core::Context& c) { return fake(c); }, 1h, [](Sample) {});
  while (fake.count() < 1) std::this_thread::sleep_for(1ms);
  cancel();
  worker.join();  // would hang for an hour if the wait ignored the context
  EXPECT_EQ(fake.count(), 1);
  tk::detail::drainMainQueue();
}

TEST_F(WifiTab, TabSamplesThroughItsWorkerIntoTheWidgets) {
  auto [ctx, cancel] = core::withCancel(core::Context::background());
  std::atomic<int> captures{0};
  // The capture is a default sample with a gateway address, taken every 5 ms by the tab's own
  // worker.
  auto tab = app::buildWifiTab(
      window, ctx,
      [&](const core::Context&) {
        ++captures;
        Sample s;
        s.GatewayIP = "10.77.0.1";
        return s;
      },
      5ms);
  auto state = tab.view.state;
  // Until the loop runs the queued render, the tab stays as built.
  while (captures.load() < 1) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(state->headline->text(), "Reading Wi-Fi\u2026");
  EXPECT_EQ(state->values[0]->text(), kDash);

  // Each render drained here adds the sample to history and to the strip.
  runLoopUntil([&] { return state->history.size() >= 3; });
  cancel();
  tab.sampler.join();
  tk::detail::drainMainQueue();
  EXPECT_EQ(state->headline->text(), "Not on Wi-Fi");
  EXPECT_EQ(state->headline->color(), ui::ColorPoor);
  EXPECT_EQ(state->values[0]->text(), kNotOnWifiRow);
  EXPECT_EQ(state->values[6]->text(), "10.77.0.1");
  // This tab is built on the build's own words, so its location row is runningTexts()'s granted
  // row.
  EXPECT_EQ(state->values[8]->text(), runningTexts().grantedRow());
  const std::size_t n = state->history.size();
  ASSERT_GE(n, 3u);
  // n renders fill the rightmost n bars with the poor colour and leave the rest empty. With n = 3,
  // bars 27, 28 and 29 are poor, since i + 3 >= 30.
  for (std::size_t i = 0; i < kHistoryLength; ++i)
    EXPECT_EQ(state->bars[i]->fill(), i + n >= kHistoryLength ? ui::ColorPoor : app::barEmpty())
        << i;
}

}  // namespace
