// The real WLAN binding on Windows (and under Wine): where the library comes from, the
// procedures through the seam, and a whole capture.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/win_text.h"
#include "support/sandbox.h"
#include "wifi/wlan.h"

namespace pelloran::wifi {
namespace {

using pelloran::testing::underWine;

// Keeps everything up to and including the last slash or backslash, so a file name can be appended
// directly. With no separator, npos + 1 wraps to 0 and the result is empty.
std::wstring programDirectory() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring path(buf, n);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Two Windows paths can differ only in letter case, so both sides are lowered before they are
// compared.
std::wstring lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(towlower(c));
  return s;
}

TEST(WindowsWlan, LoadsTheLibraryFromTheSystemDirectoryOnly) {
  const std::wstring planted = programDirectory() + L"wlanapi.dll";
  // Without the look-alike library in place the test would prove nothing, so it stops here instead
  // of passing.
  ASSERT_NE(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES)
      << "the look-alike library must sit beside the program";

  WlanApi& api = platformWlanApi();
  std::uint32_t version = 0;
  WlanHandle handle = 0;
  const WlanResult rc = api.WlanOpenHandle(kWlanClientVersion, &version, &handle);
  // Opening can fail when no WLAN service runs. The handle is checked only on success, against the
  // marker handle the look-alike library returns.
  if (rc == kWlanSuccess) {
    EXPECT_NE(handle, 0x0BAD0BADu);
    api.WlanCloseHandle(handle);
  }
  // Looking up by the full planted path returns null only when that copy is absent from the
  // process.
  EXPECT_EQ(GetModuleHandleW(planted.c_str()), nullptr);

  // platformWlanApi must have loaded some wlanapi.dll, and its file path must be the system
  // directory's copy.
  const HMODULE loaded = GetModuleHandleW(L"wlanapi.dll");
  ASSERT_NE(loaded, nullptr);
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(loaded, buf, MAX_PATH);
  EXPECT_EQ(lower(std::wstring(buf, n)), lower(core::systemDirectory() + L"wlanapi.dll"));
}

TEST(WindowsWlan, ProceduresThroughTheSeam) {
  if (!underWine()) GTEST_SKIP() << "what the WLAN service reports depends on the machine";
  // Wine's WLAN service: a handle, and an empty interface list.
  WlanApi& api = platformWlanApi();
  std::uint32_t version = 0;
  WlanHandle handle = 0;
  ASSERT_EQ(api.WlanOpenHandle(kWlanClientVersion, &version, &handle), kWlanSuccess);
  std::uint8_t* list = nullptr;
  ASSERT_EQ(api.WlanEnumInterfaces(handle, &list), kWlanSuccess);
  // Wine hands back a real, empty list rather than null, and it is released through the same seam.
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(interfaceListCount(list), 0u);
  api.WlanFreeMemory(list);
  EXPECT_EQ(api.WlanCloseHandle(handle), kWlanSuccess);
}

TEST(WindowsCapture, ReportsOnlyWhatItMeasured) {
  const Sample s = Capture(core::Context::background());
  if (underWine()) {
    EXPECT_FALSE(s.Connected);
  }
  // A disconnected sample must leave every measured field empty or zero rather than report stale
  // or guessed values.
  if (!s.Connected) {
    EXPECT_EQ(s.SSID, "");
    EXPECT_EQ(s.BSSID, "");
    EXPECT_EQ(s.RSSIdBm, 0);
    EXPECT_EQ(s.LinkSpeedMbps, 0);
    EXPECT_EQ(s.Channel, 0);
    EXPECT_EQ(s.Band, "");
    EXPECT_EQ(s.APsOnChannel, 0);
  }
  EXPECT_EQ(s.LocationStatus, LocationGranted);
}

}  // namespace
}  // namespace pelloran::wifi
