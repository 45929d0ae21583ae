// The Windows probe against stand-ins for route.exe and ping.exe. Five echoes take ping about four
// seconds, longer than the probe's budget, so the budget stops it before its summary.
#include <gtest/gtest.h>

#include <chrono>

#include "core/context.h"
#include "support/standins.h"
#include "wifi/gateway.h"

namespace pelloran::wifi {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;

TEST(GatewayProbeWindows, PingStoppedByTheBudgetCountsTheEchoesThatArrived) {
  testing::StandinCommands standins;
  standins.set(L"PELLORAN_STANDIN_PING", L"2,4");
  const auto start = Clock::now();
  const GatewayResult g = gatewayProbe(Context::background());
  EXPECT_LT(Clock::now() - start, kGatewayBudget + 2s);
  EXPECT_EQ(g.ip, "10.44.0.1");
  EXPECT_EQ(g.pingMs, 3);
  EXPECT_EQ(g.lossPct, 0);
}

TEST(GatewayProbeWindows, PingStoppedAfterALostEcho) {
  testing::StandinCommands standins;
  standins.set(L"PELLORAN_STANDIN_PING", L"x,4");
  auto [ctx, cancel] = core::withTimeout(Context::background(), 1500ms);
  const PingResult p = pingHost(ctx, "10.44.0.1");
  EXPECT_EQ(p.ms, 4);
  EXPECT_EQ(p.lossPct, 50);
}

}  // namespace
}  // namespace pelloran::wifi
