// The Windows probe against stand-ins for route.exe and ping.exe. Five echoes take ping about four
// seconds, longer than the probe's budget, so the budget stops it before its summary. The stand-in
// prints its summary only after it has hung for far longer than the budget, with a loss that
// differs from the echo lines': a loss read from the echo lines shows that the probe stopped ping
// rather than waited for it.
#include <gtest/gtest.h>

#include <chrono>

#include "core/context.h"
#include "support/standins.h"
#include "wifi/gateway.h"

namespace pelloran::wifi {
namespace {

using namespace std::chrono_literals;
using core::Context;

TEST(GatewayProbeWindows, PingStoppedByTheBudgetCountsTheEchoesThatArrived) {
  testing::StandinCommands standins;
  standins.set(L"PELLORAN_STANDIN_PING", L"2,4");
  const GatewayResult g = gatewayProbe(Context::background());
  EXPECT_EQ(g.ip, "10.44.0.1");
  EXPECT_EQ(g.pingMs, 3);
  EXPECT_EQ(g.lossPct, 0);  // the summary that ping prints at its own end says 60
}

TEST(GatewayProbeWindows, PingStoppedAfterALostEcho) {
  testing::StandinCommands standins;
  standins.set(L"PELLORAN_STANDIN_PING", L"x,4");
  auto [ctx, cancel] = core::withTimeout(Context::background(), 1500ms);
  const PingResult p = pingHost(ctx, "10.44.0.1");
  EXPECT_EQ(p.ms, 4);
  EXPECT_EQ(p.lossPct, 50);  // not the summary's 80
}

// French wording through the console's code page: accented words, a space before "ms".
TEST(GatewayProbeWindows, PingInAnotherDisplayLanguage) {
  testing::StandinCommands standins;
  standins.set(L"PELLORAN_STANDIN_PING", L"x,18");
  standins.set(L"PELLORAN_STANDIN_PING_LANGUAGE", L"fr");
  auto [ctx, cancel] = core::withTimeout(Context::background(), 1500ms);
  const PingResult p = pingHost(ctx, "10.44.0.1");
  EXPECT_EQ(p.ms, 18);
  EXPECT_EQ(p.lossPct, 50);
}

}  // namespace
}  // namespace pelloran::wifi
