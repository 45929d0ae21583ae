// The Windows scan against the real system calls. Under Wine `arp` is a stub that prints
// nothing, so there the scan can only come back empty; on Windows its list must keep the
// record contract.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "core/dns_wire.h"
#include "core/text.h"
#include "core/win_text.h"
#include "lanscan/helpers.h"
#include "lanscan/reverse_dns.h"
#include "lanscan/scan.h"
#include "support/sandbox.h"
#include "support/win_calls.h"

namespace pelloran::lanscan {
namespace {

using namespace std::chrono_literals;

using pelloran::testing::underWine;

TEST(WindowsScan, ListKeepsTheContract) {
  auto [ctx, cancel] = core::withTimeout(core::Context::background(), 4s);
  const std::vector<Device> list = Scan(ctx);
  if (underWine()) {
    EXPECT_TRUE(list.empty());
    return;
  }
  std::set<std::string> macs;
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_TRUE(isUserVisibleIP(list[i].IP)) << list[i].IP;
    EXPECT_TRUE(isColonMAC(list[i].MAC)) << list[i].MAC;
    EXPECT_TRUE(macs.insert(list[i].MAC).second) << list[i].MAC;
    if (i > 0) {
      EXPECT_FALSE(ipLess(list[i].IP, list[i - 1].IP));
    }
  }
}

TEST(WindowsScan, EndedContextReadsNothing) {
  auto [ctx, cancel] = core::withCancel(core::Context::background());
  cancel();
  EXPECT_TRUE(readARPTableWindows(ctx).empty());
  EXPECT_TRUE(Scan(ctx).empty());
}

TEST(WindowsScan, ArpRunsHiddenFromTheSystemDirectory) {
  pelloran::testing::SwappedWinCalls swapped;
  auto [ctx, cancel] = core::withTimeout(core::Context::background(), 4s);
  readARPTableWindows(ctx);
  const auto started = pelloran::testing::SwappedWinCalls::started();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(core::narrow(started[0].program), core::narrow(core::systemDirectory() + L"arp.exe"));
  // No console window opens on a scan.
  EXPECT_NE(started[0].creationFlags & CREATE_NO_WINDOW, 0u);
  EXPECT_NE(started[0].startupFlags & STARTF_USESHOWWINDOW, 0u);
  EXPECT_EQ(started[0].showWindow, SW_HIDE);
}

TEST(WindowsScan, OwnAddressesLeaveOutLoopback) {
  for (const std::string& ip : localInterfaceIPs()) {
    EXPECT_TRUE(parseIPv4(ip).has_value()) << ip;
    EXPECT_FALSE(ip.rfind("127.", 0) == 0) << ip;
  }
}

TEST(WindowsScan, DNSServersAreAddressesOnPort53) {
  // Wine reports the host's servers, real Windows the adapters'; either way each is a dotted quad
  // or an IPv6 address, link-local ones with their interface's index.
  for (const core::Peer& s : systemDNSServers()) {
    const auto percent = s.ip.find('%');
    const auto v6 = core::parseIPv6(std::string_view(s.ip).substr(0, percent));
    EXPECT_TRUE(core::parseIPv4(s.ip) || v6) << s.ip;
    if (v6) {
      EXPECT_EQ(core::isLinkLocalIPv6(*v6), percent != std::string::npos) << s.ip;
    }
    EXPECT_EQ(s.port, kDNSPort);
  }
}

}  // namespace
}  // namespace pelloran::lanscan
