// Where DLLs load from on Windows: a delay-imported DLL comes from the system directory, and
// neither the delay-load hook nor the process-wide default looks in the program's own folder.
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <delayimp.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/dll_search.h"
#include "core/win_text.h"
#include "support/win_calls.h"

namespace {

namespace fs = std::filesystem;

fs::path modulePath(HMODULE m) {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(m, buf, MAX_PATH);
  return n > 0 && n < MAX_PATH ? fs::path(std::wstring(buf, n)) : fs::path();
}

bool sameFolder(const fs::path& a, const fs::path& b) {
  return lstrcmpiW(a.lexically_normal().wstring().c_str(),
                   b.lexically_normal().wstring().c_str()) == 0;
}

// The marker DLL (built beside this program) copied next to it under a name that no system DLL
// has: loading it by that bare name can only find this copy.
class PlantedDll : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = modulePath(nullptr).parent_path();
    name_ = "pelloran-planted-" + std::to_string(GetCurrentProcessId()) + ".dll";
    std::error_code ec;
    fs::copy_file(folder_ / "planted_marker.dll", dll(), fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(dll(), ec);
    fs::remove(marker(), ec);
  }
  fs::path dll() const { return folder_ / name_; }
  fs::path marker() const { return folder_ / (name_ + ".loaded"); }

  fs::path folder_;
  std::string name_;
};

// One case, in order: the last step changes the whole process.
TEST_F(PlantedDll, LoadsOnlyThroughTheOrdinarySearch) {
  DelayLoadInfo info{};
  info.cb = sizeof info;
  info.szDll = name_.c_str();
  ASSERT_NE(__pfnDliNotifyHook2, nullptr) << "the delay-load hook is not linked in";
  const FARPROC loaded = __pfnDliNotifyHook2(dliNotePreLoadLibrary, &info);
  EXPECT_EQ(loaded, nullptr);
  if (loaded) FreeLibrary(reinterpret_cast<HMODULE>(loaded));
  EXPECT_FALSE(fs::exists(marker())) << "the delay-load hook loaded a DLL beside the program";

  // The ordinary search looks beside the program: the marker is live and leaves its file.
  HMODULE m = LoadLibraryExA(name_.c_str(), nullptr, 0);
  ASSERT_NE(m, nullptr);
  FreeLibrary(m);
  ASSERT_TRUE(fs::exists(marker()));
  fs::remove(marker());

  ASSERT_EQ(pelloran::core::restrictDllSearchToSystem(), pelloran::core::Failure{});
  m = LoadLibraryA(name_.c_str());
  EXPECT_EQ(m, nullptr);
  if (m) FreeLibrary(m);
  EXPECT_FALSE(fs::exists(marker())) << "a DLL beside the program loaded after the restriction";
}

BOOL WINAPI failSetDefaultDllDirectories(DWORD) {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

TEST(RestrictDllSearch, FailureIsAnError) {
  pelloran::testing::SwappedWinCalls swapped;
  swapped.calls().setDefaultDllDirectories = failSetDefaultDllDirectories;
  const pelloran::core::Failure e = pelloran::core::restrictDllSearchToSystem();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message,
            "restricting the DLL search to the system directory: Windows error 87");
}

TEST(DelayLoad, SystemLibraryIsLoadedAheadOrItsAbsenceNamed) {
  using pelloran::core::loadSystemLibrary;
  struct Case {
    const char* dll;
    const char* failure;  // nullptr: it loads
  };
  const Case cases[] = {
      {"bcrypt.dll", nullptr},
      {"BCRYPT.DLL", nullptr},
      {"pelloran-absent.dll", "pelloran-absent.dll could not be loaded from the system folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dll);
    const auto failure = loadSystemLibrary(c.dll);
    if (!c.failure) {
      EXPECT_FALSE(failure) << failure->message;
      continue;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, c.failure);
  }
  // What was found stays loaded, from the system directory.
  const HMODULE m = GetModuleHandleW(L"bcrypt.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(sameFolder(modulePath(m).parent_path(),
                         fs::path(pelloran::core::systemDirectory()).parent_path()));
}

TEST(DelayLoad, BindsFromTheSystemDirectoryOnFirstUse) {
  unsigned char buf[16] = {};
  ASSERT_EQ(BCryptGenRandom(nullptr, buf, sizeof buf, BCRYPT_USE_SYSTEM_PREFERRED_RNG), 0);
  const HMODULE m = GetModuleHandleW(L"bcrypt.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(sameFolder(modulePath(m).parent_path(),
                         fs::path(pelloran::core::systemDirectory()).parent_path()))
      << modulePath(m).string();
}

}  // namespace
