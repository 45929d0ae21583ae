// Resolver discovery against stand-ins for powershell.exe and netsh.exe that, like the real
// ones, print the adapter's name in the OEM code page and take it back as a UTF-16 argument.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/win_text.h"
#include "network/dns_servers.h"
#include "support/standins.h"

namespace pelloran::network {
namespace {

using core::Context;
using Strings = std::vector<std::string>;

// True when the OEM code page has every character of the name.
bool oemCanHold(const std::wstring& name) {
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, name.data(),
                                    static_cast<int>(name.size()), nullptr, 0, nullptr, &lossy);
  return n > 0 && !lossy;
}

class AdapterNames : public ::testing::TestWithParam<const wchar_t*> {
 protected:
  void SetUp() override {
    if (!oemCanHold(name_))
      GTEST_SKIP() << "the OEM code page " << GetOEMCP() << " cannot hold this name";
    standins_.set(L"PELLORAN_STANDIN_ADAPTER", name_);
  }
  const std::wstring name_ = GetParam();
  testing::StandinCommands standins_;
};

TEST_P(AdapterNames, PowerShellFindsTheServers) {
  standins_.set(L"PELLORAN_STANDIN_PS_SERVERS", L"10.1.0.53,10.1.0.54");
  EXPECT_EQ(primaryAdapterName(Context::background(), runHidden), core::narrow(name_));
  EXPECT_EQ(CurrentResolvers(Context::background()), (Strings{"10.1.0.53", "10.1.0.54"}));
}

TEST_P(AdapterNames, NetshFallbackFindsTheServers) {
  standins_.set(L"PELLORAN_STANDIN_PS_SERVERS", L"");
  standins_.set(L"PELLORAN_STANDIN_NETSH_SERVERS", L"10.2.0.1,10.2.0.2");
  EXPECT_EQ(CurrentResolvers(Context::background()), (Strings{"10.2.0.1", "10.2.0.2"}));
}

// Spanish and Cyrillic need the OEM code pages 850/437 and 866: each run covers those its code
// page holds (the second ctest entry of this program runs Wine in a Russian locale).
INSTANTIATE_TEST_SUITE_P(StandinCommands, AdapterNames,
                         ::testing::Values(L"Conexi\u00f3n de red inal\u00e1mbrica",
                                           L"\u0411\u0435\u0441\u043f\u0440\u043e\u0432\u043e"
                                           L"\u0434\u043d\u0430\u044f \u0441\u0435\u0442\u044c",
                                           L"Bob's Wi-Fi"));

TEST(AdapterNamesRun, UsesTheOemCodePageItWasStartedFor) {
  const char* want = std::getenv("PELLORAN_EXPECT_OEMCP");
  if (!want) GTEST_SKIP() << "no code page asked for";
  EXPECT_EQ(GetOEMCP(), static_cast<UINT>(std::atoi(want)));
}

}  // namespace
}  // namespace pelloran::network
