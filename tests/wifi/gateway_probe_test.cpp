// The TCP probe against real listeners in a sealed namespace, and the whole probe inside the
// home/router topology of scripts/netns-topology.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "core/text.h"
#include "support/listeners.h"
#include "support/sandbox.h"
#include "support/timing.h"
#include "wifi/gateway.h"

namespace pelloran::wifi {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;
using pelloran::testing::hangBound;
using pelloran::testing::Listener;

constexpr const char* kLoopback = "127.0.0.1";

class SandboxVar {
 public:
  explicit SandboxVar(const char* value) {
#ifdef _WIN32
    _putenv_s("APP_SANDBOX_CONTAINER_ID", value);
#else
    setenv("APP_SANDBOX_CONTAINER_ID", value, 1);
#endif
  }
  ~SandboxVar() {
#ifdef _WIN32
    _putenv_s("APP_SANDBOX_CONTAINER_ID", "");
#else
    unsetenv("APP_SANDBOX_CONTAINER_ID");
#endif
  }
};

TEST(IsSandboxed, ReadsTheVariableEachTime) {
  {
    SandboxVar v("container-7");
    EXPECT_TRUE(isSandboxed());
  }
  EXPECT_FALSE(isSandboxed());
  SandboxVar empty("");
  EXPECT_FALSE(isSandboxed());
}

TEST(TcpProbeOnce, NoPortsNoAnswer) {
  const TcpAttempt a = tcpProbeOnce(Context::background(), kLoopback, {});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.rtt, 0);
}

TEST(TcpProbeOnce, FirstAnswerWinsOverASilentPort) {
  PELLORAN_REQUIRE_SEALED();
  Listener silent = Listener::silent(kLoopback);
  Listener open = Listener::open(kLoopback, 0);
  // Waiting for the silent port means returning at the attempt limit, never before. A loaded
  // machine can hold one probe that long as well, so the probe gets a few tries: a single answer
  // returned before the limit shows it did not wait, and a probe that waits never gives one.
  constexpr int kTries = 5;
  int early = 0;
  for (int i = 0; i < kTries && early == 0; ++i) {
    const auto start = Clock::now();
    const TcpAttempt a = tcpProbeOnce(Context::background(), kLoopback, {silent.port(), open.port()});
    const bool beforeLimit = Clock::now() - start < kTcpAttemptLimit;
    if (!a.ok) continue;
    EXPECT_GE(a.rtt, 1);
    if (beforeLimit) ++early;
  }
  EXPECT_EQ(early, 1) << "no answer returned before the attempt limit in " << kTries << " tries";
}

TEST(TcpProbeOnce, SilentPortsGiveNoAnswerAtTheAttemptLimit) {
  PELLORAN_REQUIRE_SEALED();
  Listener a = Listener::silent(kLoopback), b = Listener::silent(kLoopback);
  const auto start = Clock::now();
  const TcpAttempt r = tcpProbeOnce(Context::background(), kLoopback, {a.port(), b.port()});
  const auto took = Clock::now() - start;
  EXPECT_FALSE(r.ok);
  // No deadline passes early, so the lower bound holds however loaded the machine; above, only a
  // hang (a connect left to the kernel's own minutes-long time-out) is told from a slow run.
  EXPECT_GE(took, kTcpAttemptLimit);
  EXPECT_LT(took, hangBound(kTcpAttemptLimit));
}

// The gateway ports (80, 443, 53) are free to bind: each test has its own namespace.
TEST(TcpGatewayProbe, OpenPortAnswersEveryAttempt) {
  PELLORAN_REQUIRE_SEALED();
  Listener web = Listener::open(kLoopback, 443);
  const PingResult r = tcpGatewayProbe(Context::background(), kLoopback);
  EXPECT_GE(r.ms, 1);
  EXPECT_EQ(r.lossPct, 0);
}

TEST(TcpGatewayProbe, RefusalsCountAsAnswers) {
  PELLORAN_REQUIRE_SEALED();
  const PingResult r = tcpGatewayProbe(Context::background(), kLoopback);
  EXPECT_GE(r.ms, 1);
  // A refusal on loopback takes far less than a millisecond; a time that took in the pause
  // before the attempt would be at least the pause.
  EXPECT_LT(r.ms, kTcpAttemptPause.count());
  EXPECT_EQ(r.lossPct, 0);
}

TEST(TcpGatewayProbe, SilentGatewayIsFullLossWithinTheBudget) {
  PELLORAN_REQUIRE_SEALED();
  Listener a = Listener::silent(kLoopback, 80), b = Listener::silent(kLoopback, 443),
           c = Listener::silent(kLoopback, 53);
  auto [budget, release] = core::withTimeout(Context::background(), kGatewayBudget);
  const auto start = Clock::now();
  const PingResult r = tcpGatewayProbe(budget, kLoopback);
  EXPECT_LT(Clock::now() - start, hangBound(kGatewayBudget));  // the budget holds
  EXPECT_EQ(r.ms, 0);
  EXPECT_EQ(r.lossPct, 100);
}

TEST(TcpGatewayProbe, BudgetEndingInFirstAttemptLosesTwoSlots) {
  PELLORAN_REQUIRE_SEALED();
  Listener a = Listener::silent(kLoopback, 80), b = Listener::silent(kLoopback, 443),
           c = Listener::silent(kLoopback, 53);
  const auto droppedBefore = Listener::droppedConnects();
  auto [budget, release] = core::withTimeout(Context::background(), 250ms);
  const auto start = Clock::now();
  const PingResult r = tcpGatewayProbe(budget, kLoopback);
  const auto took = Clock::now() - start;
  EXPECT_EQ(r.ms, 0);
  EXPECT_EQ(r.lossPct, 100);
  if (droppedBefore) {
    // One attempt's connects at most: the budget ended the first attempt and began no other.
    EXPECT_LE(*Listener::droppedConnects() - *droppedBefore,
              static_cast<long long>(kGatewayTcpPorts.size()));
  }
  // Going on past its budget, the probe would make all three attempts, each to its limit; less
  // than those alone leaves a loaded machine one and a half seconds beyond the budget.
  EXPECT_LT(took, kTcpAttempts * kTcpAttemptLimit);
}

TEST(TcpGatewayProbe, BudgetEndingInThePauseKeepsTheFirstAnswer) {
  PELLORAN_REQUIRE_SEALED();
  // Refusals answer at once; any budget shorter than the pause then ends in it, and the longest
  // such budget leaves the most room for a busy machine (Wine's server) to deliver them.
  auto [budget, release] = core::withTimeout(Context::background(), kTcpAttemptPause - 10ms);
  const PingResult r = tcpGatewayProbe(budget, kLoopback);
  EXPECT_GE(r.ms, 1);
  EXPECT_EQ(r.lossPct, 66);
}

TEST(GatewayProbe, EndedContextFindsNoGateway) {
  auto [ctx, cancel] = core::withCancel(Context::background());
  cancel();
  const GatewayResult g = gatewayProbe(ctx);
  EXPECT_EQ(g.ip, "");
  EXPECT_EQ(g.pingMs, 0);
  EXPECT_EQ(g.lossPct, 0);
}

TEST(GatewayProbe, NoDefaultRouteInTheSealedNamespace) {
  PELLORAN_REQUIRE_SEALED();
  const GatewayResult g = gatewayProbe(Context::background());
  EXPECT_EQ(g.ip, "");
  EXPECT_EQ(g.pingMs, 0);
  EXPECT_EQ(g.lossPct, 0);
}

// ---- inside scripts/netns-topology ----

class GatewayTopology : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pelloran::testing::inTopology(&topo_))
      GTEST_SKIP() << "runs inside scripts/netns-topology";
  }
  pelloran::testing::Topology topo_;
};

TEST_F(GatewayTopology, PingMeasuresTheRouter) {
  const GatewayResult g = gatewayProbe(Context::background());
  EXPECT_EQ(g.ip, topo_.gatewayIP);
  EXPECT_GE(g.pingMs, 1);
  // A round trip over the veth pair takes well under a millisecond; the length of the whole ping
  // run, or its summary's total, would span four of its 200 ms intervals.
  EXPECT_LT(g.pingMs, 200);
  EXPECT_EQ(g.lossPct, 0);
}

TEST_F(GatewayTopology, SandboxedProbeUsesTcp) {
  SandboxVar v("test");
  const GatewayResult g = gatewayProbe(Context::background());  // the router refuses: an answer
  EXPECT_EQ(g.ip, topo_.gatewayIP);
  EXPECT_GE(g.pingMs, 1);
  EXPECT_EQ(g.lossPct, 0);
}

// Last in this suite: they take the router away.
TEST_F(GatewayTopology, ZzSilentRouterIsFullLossWithinTheBudget) {
  ASSERT_EQ(pelloran::testing::run({"ip", "-n", topo_.routerNs, "addr", "flush", "dev", "veth-r"}), 0);
  const auto start = Clock::now();
  const GatewayResult g = gatewayProbe(Context::background());
  const auto took = Clock::now() - start;
  EXPECT_EQ(g.ip, topo_.gatewayIP);
  EXPECT_EQ(g.pingMs, 0);
  EXPECT_EQ(g.lossPct, 100);
  EXPECT_LT(took, hangBound(kGatewayBudget));  // the budget holds
}

bool linkExists(const std::string& name) {
  std::ifstream dev("/proc/net/dev");
  for (std::string line; std::getline(dev, line);) {
    const auto colon = line.find(':');
    if (colon != std::string::npos && core::trim(line.substr(0, colon)) == name) return true;
  }
  return false;
}

TEST_F(GatewayTopology, ZzRouterGoneMeansNoGateway) {
  ASSERT_EQ(pelloran::testing::run({"ip", "netns", "del", topo_.routerNs}), 0);
  // The kernel tears the namespace, and our end of the veth with it, down asynchronously.
  for (int i = 0; i < 300 && linkExists("veth-h"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const GatewayResult g = gatewayProbe(Context::background());
  EXPECT_EQ(g.ip, "");
  EXPECT_EQ(g.pingMs, 0);
  EXPECT_EQ(g.lossPct, 0);
}

}  // namespace
}  // namespace pelloran::wifi
