#include "wifi/gateway.h"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <thread>

#include "core/channel.h"
#include "core/net.h"
#include "core/text.h"
#include "core/worker.h"

namespace pelloran::wifi {

using core::Clock;
using core::Context;

// ---- the probe ----

GatewayResult gatewayProbe(const Context& ctx) {
  auto [budget, release] = core::withTimeout(ctx, kGatewayBudget);
  GatewayResult out;
  out.ip = defaultGatewayIP(budget);
  if (out.ip.empty()) return out;  // no gateway: 0 % loss, not 100
  const PingResult p = isSandboxed() ? tcpGatewayProbe(budget, out.ip) : pingHost(budget, out.ip);
  out.pingMs = p.ms;
  out.lossPct = p.lossPct;
  return out;
}

bool isSandboxed() {
  const char* v = std::getenv("APP_SANDBOX_CONTAINER_ID");
  return v != nullptr && *v != '\0';
}

PingResult tcpGatewayProbe(const Context& ctx, const std::string& ip) {
  std::vector<std::int64_t> rtts;
  std::int64_t losses = 0;
  for (int slot = 0; slot < kTcpAttempts; ++slot) {
    if (ctx.done()) {
      // This slot and every later one are lost unprobed, also when the budget ran out while
      // an earlier answer was being handed over rather than in a pause.
      losses += kTcpAttempts - slot;
      break;
    }
    if (slot > 0 && !core::sleepFor(ctx, kTcpAttemptPause)) {
      ++losses;  // the budget ran out during the pause: this slot is lost unprobed
      continue;
    }
    const TcpAttempt a = tcpProbeOnce(ctx, ip, kGatewayTcpPorts);
    if (a.ok) rtts.push_back(a.rtt);
    else ++losses;
  }
  if (rtts.empty()) return {0, 100};
  return {median(rtts), losses * 100 / kTcpAttempts};
}

TcpAttempt tcpProbeOnce(const Context& ctx, const std::string& ip,
                        const std::vector<std::int64_t>& ports) {
  if (ports.empty()) return {};
  auto [attempt, cancel] = core::withTimeout(ctx, kTcpAttemptLimit);
  // Capacity for every worker, so none ever waits to send after we stop listening.
  auto results = core::makeChannel<TcpAttempt>(ports.size());
  for (const std::int64_t port : ports) {
    // Abandoned once the first answer arrives: the worker owns copies of all it touches.
    core::startDetached([results, attempt = attempt, ip, port] {
      const auto start = Clock::now();
      const core::Dialed d = core::tcpConnect(attempt, ip, static_cast<int>(port),
                                              kTcpAttemptLimit);
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      // A refusal is an answer too. A sub-millisecond answer counts as 1 ms, as ping reports
      // time<1ms, so a fast gateway is never mistaken for one that did not reply.
      if (!d.err || isConnRefused(d.err)) results->trySend({std::max<std::int64_t>(ms, 1), true});
      else results->trySend({});
    });
  }
  for (size_t i = 0; i < ports.size(); ++i) {
    const auto r = results->receive(attempt);
    if (!r) return {};
    if (r->ok) return *r;
  }
  return {};
}

bool isConnRefused(const core::Failure& err) {
  return err && core::contains(err->message, "connection refused");
}

std::int64_t median(const std::vector<std::int64_t>& values) {
  if (values.empty()) return 0;
  std::vector<std::int64_t> v = values;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  if (n % 2 == 1) return v[n / 2];
  // (a + b) / 2 truncated toward zero, without forming a + b: midpoint rounds toward its first
  // argument, which is the smaller one for a sum at or above zero and the larger one below.
  const std::int64_t a = v[n / 2 - 1], b = v[n / 2];
  const std::int64_t down = std::midpoint(a, b);
  return down < 0 ? std::midpoint(b, a) : down;
}

core::CommandResult runHiddenForOutput(const Context& ctx, const std::string& name,
                                       const std::vector<std::string>& args) {
  return core::runCommand(ctx, name, args, {.mergeStderr = true});
}

// ---- parsers ----

namespace {

// A reply slower than the probe's whole budget cannot have come back within it: such a time is
// a garbled line, skipped like one that does not parse.
constexpr std::int64_t kMaxRoundTripMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(kGatewayBudget).count();

bool isRoundTripMs(std::int64_t ms) { return ms >= 0 && ms <= kMaxRoundTripMs; }

using core::isDigit;

// A loss figure of any length, kept to a percentage: a figure out of range is garbled, and the
// rating and the sentences take the loss as 0..100.
std::int64_t percentFigure(bool negative, std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (negative) return 0;
  if (digits.size() > 3) return 100;
  const auto n = core::parseInt(digits);
  return n ? std::min<std::int64_t>(*n, 100) : 100;
}

std::int64_t percentFigure(std::string_view signedDigits) {
  const bool negative = !signedDigits.empty() && signedDigits.front() == '-';
  return percentFigure(negative, signedDigits.substr(negative ? 1 : 0));
}

// Blanks some languages put between a figure and its unit or "%": space, tab and the no-break
// spaces U+00A0 and U+202F (in UTF-8, as the runner decodes the console's code page).
size_t blankAtStart(std::string_view s) {
  if (!s.empty() && (s[0] == ' ' || s[0] == '\t')) return 1;
  if (s.starts_with("\xc2\xa0")) return 2;
  if (s.starts_with("\xe2\x80\xaf")) return 3;
  return 0;
}

size_t blankAtEnd(std::string_view s) {
  if (!s.empty() && (s.back() == ' ' || s.back() == '\t')) return 1;
  if (s.ends_with("\xc2\xa0")) return 2;
  if (s.ends_with("\xe2\x80\xaf")) return 3;
  return 0;
}

std::string_view skipBlanks(std::string_view s) {
  while (const size_t n = blankAtStart(s)) s.remove_prefix(n);
  return s;
}

size_t leadingDigits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && isDigit(s[n])) ++n;
  return n;
}

size_t trailingDigits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && isDigit(s[s.size() - 1 - n])) ++n;
  return n;
}

// "TTL=" and the figures are the parts of a reply that no display language translates.
size_t findTtl(std::string_view line) {
  for (size_t at = line.find("TTL="); at != std::string_view::npos; at = line.find("TTL=", at + 1))
    if (at + 4 < line.size() && isDigit(line[at + 4])) return at;
  return std::string_view::npos;
}

// A reply in any language: the digits after the last '=' or '<' before "TTL=", followed by a unit
// in whatever spelling ("ms", "мс", " ms"). Taking the last one keeps the address and the byte
// count out; a bare figure right before "TTL=" is not a time.
std::optional<std::string_view> replyTimeBeforeTtl(std::string_view line) {
  const size_t ttl = findTtl(line);
  if (ttl == std::string_view::npos) return std::nullopt;
  const std::string_view before = line.substr(0, ttl);
  const size_t sep = before.find_last_of("=<");
  if (sep == std::string_view::npos) return std::nullopt;
  const std::string_view rest = skipBlanks(before.substr(sep + 1));
  const size_t n = leadingDigits(rest);
  if (n == 0 || skipBlanks(rest.substr(n)).empty()) return std::nullopt;
  return rest.substr(0, n);
}

void keepRoundTrip(std::string_view digits, std::vector<std::int64_t>& times) {
  if (auto n = core::parseInt(digits); n && isRoundTripMs(*n)) times.push_back(*n);
}

// Adds the reply times of one line to `times`; true when the line carries a reply time at all,
// also one too large to keep. English lines are read as they always were; a line without the
// English form is read by the language-independent rule.
bool readReplyTimes(std::string_view line, std::vector<std::int64_t>& times) {
  static const RE2 englishTime(R"(time[=<](\d+)ms)");
  re2::StringPiece rest(line.data(), line.size());
  std::string digits;
  bool found = false;
  while (RE2::FindAndConsume(&rest, englishTime, &digits)) {
    found = true;
    keepRoundTrip(digits, times);
  }
  if (found) return true;
  const auto t = replyTimeBeforeTtl(line);
  if (t) keepRoundTrip(*t, times);
  return t.has_value();
}

// The first percentage in a parenthesised group: its number before "%" or, as Turkish writes it,
// after it. A fraction ("33.3 %", "33,3 %") is truncated.
std::optional<std::int64_t> percentIn(std::string_view group) {
  for (size_t p = group.find('%'); p != std::string_view::npos; p = group.find('%', p + 1)) {
    std::string_view before = group.substr(0, p);
    while (const size_t n = blankAtEnd(before)) before.remove_suffix(n);
    if (size_t d = trailingDigits(before)) {
      const std::string_view whole = before.substr(0, before.size() - d);
      if (!whole.empty() && (whole.back() == '.' || whole.back() == ',') &&
          trailingDigits(whole.substr(0, whole.size() - 1)) > 0) {
        before = whole.substr(0, whole.size() - 1);
        d = trailingDigits(before);
      }
      const bool negative = d < before.size() && before[before.size() - 1 - d] == '-';
      return percentFigure(negative, before.substr(before.size() - d));
    }
    std::string_view after = skipBlanks(group.substr(p + 1));
    const bool negative = after.starts_with('-');
    if (negative) after.remove_prefix(1);
    if (const size_t n = leadingDigits(after)) return percentFigure(negative, after.substr(0, n));
  }
  return std::nullopt;
}

// The summary's loss in any language: the first percentage inside parentheses on one line
// ("(0% Verlust)", "(perte 0 %)", "(%0 kayıp)"). A percentage outside parentheses and a
// parenthesised figure without "%" are not the loss.
std::optional<std::int64_t> lossInParentheses(std::string_view text) {
  for (const auto line : core::split(text, '\n')) {
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '(') {
        open = i;  // the innermost group is the one read
      } else if (line[i] == ')' && open != std::string_view::npos) {
        if (auto loss = percentIn(line.substr(open + 1, i - open - 1))) return loss;
        open = std::string_view::npos;
      }
    }
  }
  return std::nullopt;
}

// The echo result lines: the non-empty lines after the first non-empty one (the header) up to
// the first empty line; a line without a reply time is a lost echo.
struct EchoLines {
  bool afterHeader = false, ended = false;
  std::int64_t echoes = 0, answered = 0;

  void add(std::string_view trimmedLine, bool replied) {
    if (ended) return;
    if (!afterHeader) {
      afterHeader = !trimmedLine.empty();
    } else if (trimmedLine.empty()) {
      ended = true;
    } else {
      ++echoes;
      if (replied) ++answered;
    }
  }
  std::int64_t lossPct() const { return echoes == 0 ? 100 : (echoes - answered) * 100 / echoes; }
};

}  // namespace

std::string parseRouteOutputWindows(std::string_view text) {
  for (auto line : core::split(text, '\n')) {
    const auto f = core::fields(line);
    if (f.size() >= 5 && f[0] == "0.0.0.0" && f[1] == "0.0.0.0" && core::parseIPv4(f[2]))
      return std::string(f[2]);
  }
  return {};
}

PingResult parsePingOutputWindows(std::string_view text) {
  static const RE2 englishLoss(R"(\((\d+)%\s+loss\))");
  std::vector<std::int64_t> times;
  EchoLines echoLines;
  for (auto line : core::split(text, '\n')) {
    line = core::trim(line);
    echoLines.add(line, readReplyTimes(line, times));
  }

  PingResult r{median(times), 100};
  std::string digits;
  if (RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), englishLoss, &digits)) {
    r.lossPct = percentFigure(digits);
  } else if (const auto loss = lossInParentheses(text)) {
    r.lossPct = *loss;
  } else {
    // No summary: ping was stopped by the budget, which is shorter than its five echoes take.
    r.lossPct = echoLines.lossPct();
  }
  return r;
}

std::string parseProcNetRoute(std::string_view text) {
  constexpr unsigned long kUpGateway = 0x1 | 0x2;  // RTF_UP | RTF_GATEWAY
  std::string best;
  long long bestMetric = 0;
  for (auto line : core::split(text, '\n')) {
    const auto f = core::fields(line);
    if (f.size() < 8 || f[0] == "Iface") continue;
    const auto hex = [](std::string_view s, unsigned long& v) {
      if (s.empty() || s.size() > 8) return false;
      char* end = nullptr;
      const std::string tmp(s);
      v = std::strtoul(tmp.c_str(), &end, 16);
      return end && *end == '\0';
    };
    unsigned long dest = 1, gw = 0, flags = 0, mask = 1;
    if (!hex(f[1], dest) || !hex(f[2], gw) || !hex(f[3], flags) || !hex(f[7], mask)) continue;
    const auto metric = core::parseInt(f[6]);
    if (dest != 0 || mask != 0 || (flags & kUpGateway) != kUpGateway || gw == 0 || !metric)
      continue;
    if (!best.empty() && *metric >= bestMetric) continue;
    // The kernel prints the network-order address as a host-order (little-endian) word.
    best = std::to_string(gw & 0xff) + "." + std::to_string((gw >> 8) & 0xff) + "." +
           std::to_string((gw >> 16) & 0xff) + "." + std::to_string((gw >> 24) & 0xff);
    bestMetric = *metric;
  }
  return best;
}

PingResult parsePingOutputLinux(std::string_view text) {
  static const RE2 timePattern(R"(time=(\d+(?:\.\d+)?) ms)");
  static const RE2 lossPattern(R"((-?\d+)(?:\.\d+)?% packet loss)");
  std::vector<std::int64_t> times;
  re2::StringPiece rest(text.data(), text.size());
  re2::StringPiece number;
  while (RE2::FindAndConsume(&rest, timePattern, &number)) {
    // Judged while still a double: a huge time must never reach the integer conversion.
    double t = 0;
    const auto parsed = std::from_chars(number.data(), number.data() + number.size(), t);
    if (parsed.ec != std::errc{} || !(t <= static_cast<double>(kMaxRoundTripMs))) continue;
    times.push_back(std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(t))));
  }

  PingResult r{median(times), 100};
  std::string digits;
  if (RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), lossPattern, &digits))
    r.lossPct = percentFigure(digits);
  return r;
}

}  // namespace pelloran::wifi
