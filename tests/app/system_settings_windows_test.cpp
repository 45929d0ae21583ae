// The location settings on Windows: the shell is asked to open the page by its address, on a
// thread of its own so that the event loop never waits for the Settings app to start.
#include <windows.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/platform_words.h"
#include "app/system_settings.h"
#include "support/timing.h"

namespace {

struct ShellCall {
  std::wstring verb, file;
  int show = 0;
  DWORD thread = 0;
};

std::mutex mu;
std::condition_variable called;
std::vector<ShellCall> calls;

void recordShellOpen(const wchar_t* verb, const wchar_t* file, int show) {
  std::lock_guard lock(mu);
  calls.push_back({verb, file, show, GetCurrentThreadId()});
  called.notify_all();
}

TEST(SystemSettings, AsksTheShellToOpenTheLocationPageOffTheCallersThread) {
  pelloran::app::setShellOpenForTesting(recordShellOpen);
  pelloran::app::openSystemSettings(pelloran::app::kWindowsWords.locationSettings);
  std::unique_lock lock(mu);
  const bool done = called.wait_for(lock, pelloran::testing::hangBound(std::chrono::seconds(1)),
                                    [] { return !calls.empty(); });
  pelloran::app::setShellOpenForTesting(nullptr);
  ASSERT_TRUE(done) << "the shell was never asked";
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].verb, L"open");
  EXPECT_EQ(calls[0].file, L"ms-settings:privacy-location");
  EXPECT_EQ(calls[0].show, SW_SHOWNORMAL);
  EXPECT_NE(calls[0].thread, GetCurrentThreadId());
}

}  // namespace
