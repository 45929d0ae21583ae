// The per-process sample: product table, ranking on plain snapshots, the sample's steps with a
// scripted snapshot source, and (Linux) a real child process seen writing during the window.
#include "network/bandwidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>

#ifdef __linux__
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pelloran::network {
namespace {

using namespace std::chrono_literals;
using core::Context;

// Lookup trims whitespace and lower-cases, Unicode letters included. It then drops one trailing
// ".exe" and after that one trailing ".app". So "Google Chrome.app.exe" becomes "google chrome",
// while "chrome.exe.app" leaves "chrome.exe" and "dropbox.exe.exe" leaves "dropbox.exe", neither
// of which is a key. Only the sync and backup products are pauseable.
TEST(FriendlyName, FileNamesAsTheSystemGivesThem) {
  struct Case {
    const char* exe;
    const char* product;
    bool pauseable;
  } cases[] = {
      {"Dropbox.exe", "Dropbox", true},
      {"OneDrive.exe", "Microsoft OneDrive", true},
      {"Battle.net.exe", "Battle.net", false},
      {"svchost.exe", "", false},
      {"msedge.exe", "Microsoft Edge", false},
      {"  OBS64.EXE \t", "OBS Studio", false},
      {"Creative Cloud Helper.exe", "Adobe Creative Cloud", true},
      {"Google Chrome.app.exe", "Google Chrome", false},
      {"chrome.exe.app", "", false},  // only the ".app" goes: "chrome.exe" is no key
      {"Safari.app", "Safari", false},
      {"ms-teams.exe", "Microsoft Teams", false},
      {"googledrivefs.exe", "Google Drive", true},
      {"iCloud.exe", "iCloud Drive", true},
      {"BZBackup", "Backblaze", true},
      {"CarboniteService.exe", "Carbonite", true},
      {"TrustedInstaller.exe", "Windows Update", false},
      {"BAC\u212ABLAZE.exe", "Backblaze", true},  // KELVIN SIGN lowers to 'k'
      {"\u0130CLOUD.EXE", "iCloud Drive", true},  // Unicode lower case of U+0130 is 'i'
      {"dropbox.exe.exe", "", false},
      {"", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FriendlyName(c.exe), c.product) << c.exe;
    EXPECT_EQ(IsPauseable(c.exe), c.pauseable) << c.exe;
  }
}

// Each process the table names gets its product however the system spells the file name.
TEST(FriendlyName, EveryKeyOfTheTableNamesItsProduct) {
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(detail::productNames().empty());
  for (const auto& [key, product] : detail::productNames()) {
    const std::string k(key);
    SCOPED_TRACE(k);
    EXPECT_FALSE(product.empty());
    // A key that is not in normal form could never be looked up.
    EXPECT_EQ(detail::normaliseExecutable(k), k);
    // The upper-casing is ASCII only. The variants cover a bare key, the ".exe" suffix, upper
    // case, surrounding whitespace, and both suffixes together.
    std::string upper = k;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const std::string& exe :
         {k, k + ".exe", upper + ".EXE", " " + k + ".app\t", k + ".app.exe"})
      EXPECT_EQ(FriendlyName(exe), product) << exe;
  }
}

// A key listed twice would silently lose one of its products.
TEST(FriendlyName, NoKeyIsListedTwice) {
  // insert's second member is false when the key was already present, which flags the duplicate.
  std::set<std::string_view> seen;
  for (const auto& [key, product] : detail::productNames())
    EXPECT_TRUE(seen.insert(key).second) << key;
}

// Reads become BytesIn and writes become BytesOut in the ranked rows, as the assertions below
// check.
processSnapshot proc(const std::string& name, std::uint64_t read, std::uint64_t written) {
  processSnapshot p;
  p.name = name;
  p.io.ReadTransferCount = read;
  p.io.WriteTransferCount = written;
  p.io.OtherTransferCount = 1 << 30;  // never counted
  return p;
}

// Named products rank above unnamed processes regardless of volume. Dropbox's 1,000 bytes come
// before bigcopy's 10,000,000.
TEST(RankProcesses, NamedBeforeUnnamedEvenWhenSmaller) {
  const Snapshot first = {{10, proc("bigcopy", 0, 0)}, {11, proc("Dropbox.exe", 0, 0)}};
  const Snapshot second = {{10, proc("bigcopy", 10'000'000, 0)},
                           {11, proc("Dropbox.exe", 600, 400)}};
  const auto top = detail::rankProcesses(first, second);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].PID, 11);
  EXPECT_EQ(top[0].Friendly, "Dropbox");
  EXPECT_TRUE(top[0].Pauseable);
  EXPECT_EQ(top[0].BytesIn, 600u);
  EXPECT_EQ(top[0].BytesOut, 400u);
  EXPECT_EQ(top[1].PID, 10);
  EXPECT_EQ(top[1].Friendly, "");
  EXPECT_EQ(top[1].BytesIn, 10'000'000u);
}

// The ranking keeps at most eight rows. With nine named totals of 100 to 900, the 100 row is
// dropped and the rest run 900 down to 200.
TEST(RankProcesses, CutToEight) {
  const char* named[] = {"chrome.exe",  "firefox.exe", "slack.exe",  "zoom.exe", "steam.exe",
                         "discord.exe", "spotify.exe", "msedge.exe", "obs64.exe"};
  Snapshot first, second;
  for (int i = 0; i < 9; ++i) {  // nine named, totals 100..900
    first[i] = proc(named[i], 0, 0);
    second[i] = proc(named[i], 100u * (i + 1), 0);
  }
  auto top = detail::rankProcesses(first, second);
  ASSERT_EQ(top.size(), 8u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(top[i].BytesIn, 100u * (9 - i));

  // Named rows still lead with only 1 to 3 bytes each. The five largest of ten unnamed workers
  // follow.
  Snapshot f2, s2;  // three named and ten unnamed
  for (int i = 0; i < 3; ++i) {
    f2[i] = proc(named[i], 0, 0);
    s2[i] = proc(named[i], 0, 1 + i);
  }
  for (int i = 0; i < 10; ++i) {
    f2[100 + i] = proc("worker", 0, 0);
    s2[100 + i] = proc("worker", 1000u * (i + 1), 0);
  }
  top = detail::rankProcesses(f2, s2);
  ASSERT_EQ(top.size(), 8u);
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(top[i].Friendly.empty());
  for (size_t i = 3; i < 8; ++i) {
    EXPECT_TRUE(top[i].Friendly.empty());
    // For i = 3 this gives 10,000 bytes, and for i = 7 it gives 6,000, the fifth-largest worker.
    EXPECT_EQ(top[i].BytesIn, 1000u * (10 - (i - 3)));
  }
}

// Only PIDs present in both snapshots with some positive delta are kept. A counter that fell
// counts as zero. So PID 1 keeps only its write growth of 200, while PID 2, whose counters both
// fell, drops out. The ended PID 3, the started PID 5, and the unchanged PID 4 are all left out.
TEST(RankProcesses, DeltasAndMembership) {
  const Snapshot first = {
      {1, proc("reused", 5000, 100)},  // counters went down: a reused process ID
      {2, proc("reused2", 5000, 100)},
      {3, proc("ended", 0, 0)},
      {4, proc("idle", 7, 7)},
  };
  const Snapshot second = {
      {1, proc("reused", 10, 300)},
      {2, proc("reused2", 10, 50)},
      {4, proc("idle", 7, 7)},
      {5, proc("started", 0, 999)},
  };
  const auto top = detail::rankProcesses(first, second);
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0].PID, 1);
  EXPECT_EQ(top[0].BytesIn, 0u);
  EXPECT_EQ(top[0].BytesOut, 200u);
  EXPECT_EQ(top[0].Name, "reused");
  EXPECT_TRUE(detail::rankProcesses({}, {}).empty());
}

TEST(MeasureBandwidthSteps, ResultAndErrors) {
  int calls = 0;
  // The scripted source reports 0 written bytes on its first call and 50 after, giving a delta of
  // 50.
  const auto good = [&calls]() -> SnapshotResult {
    ++calls;
    return {{{7, proc("Dropbox.exe", 0, calls == 1 ? 0 : 50)}}, std::nullopt};
  };
  auto out = detail::measureBandwidth(Context::background(), good, 10ms);
  ASSERT_FALSE(out.err);
  ASSERT_TRUE(out.result);
  // The 10 ms window shows as "0s", so the text names the window in whole seconds.
  EXPECT_EQ(out.result->Heuristic,
            "Per-process delta over 0s via PROCESS_IO_COUNTERS. Combines disk + network I/O.");
  ASSERT_EQ(out.result->Top.size(), 1u);
  EXPECT_EQ(out.result->Top[0].BytesOut, 50u);
  EXPECT_LE(out.result->SampleStart, out.result->SampleEnd);

  const auto failFirst = []() -> SnapshotResult { return {{}, core::Error{"access denied"}}; };
  out = detail::measureBandwidth(Context::background(), failFirst, 10ms);
  EXPECT_FALSE(out.result);
  ASSERT_TRUE(out.err);
  // The error names which snapshot failed, ahead of the source's own message.
  EXPECT_EQ(out.err->message, "first snapshot: access denied");

  calls = 0;
  const auto failSecond = [&calls]() -> SnapshotResult {
    if (++calls == 2) return {{}, core::Error{"no more entries"}};
    // The first call succeeds with an empty snapshot, so only the second call's error can surface.
    return {};
  };
  out = detail::measureBandwidth(Context::background(), failSecond, 10ms);
  EXPECT_FALSE(out.result);
  ASSERT_TRUE(out.err);
  EXPECT_EQ(out.err->message, "second snapshot: no more entries");
}

TEST(MeasureBandwidthSteps, HeuristicNamesTheWindow) {
  // The real window is 3 s; the text follows it.
  const auto empty = []() -> SnapshotResult { return {}; };
  // With the real window, the call waits the full three seconds before its second snapshot.
  const auto out = detail::measureBandwidth(Context::background(), empty, kBandwidthWindow);
  ASSERT_TRUE(out.result);
  EXPECT_EQ(out.result->Heuristic,
            "Per-process delta over 3s via PROCESS_IO_COUNTERS. Combines disk + network I/O.");
  EXPECT_TRUE(out.result->Top.empty());
  EXPECT_EQ(out.result->SampleEnd - out.result->SampleStart >= 3s, true);
}

// A cancel after 100 ms cuts short a 30 s wait. The result is the context's error, and the source
// is called only once.
TEST(MeasureBandwidthSteps, CancelEndsTheWaitWithoutASecondSnapshot) {
  std::atomic<int> calls{0};
  const auto snap = [&calls]() -> SnapshotResult {
    ++calls;
    return {};
  };
  auto [ctx, cancel] = core::withCancel(Context::background());
  std::thread canceller([&cancel] {
    std::this_thread::sleep_for(100ms);
    cancel();
  });
  const auto out = detail::measureBandwidth(ctx, snap, 30s);
  canceller.join();
  EXPECT_FALSE(out.result);
  ASSERT_TRUE(out.err);
  EXPECT_EQ(out.err->message, "context canceled");
  EXPECT_EQ(calls, 1);

  // A negative timeout yields a context whose deadline has already passed before the sample
  // starts.
  auto [expired, c2] = core::withTimeout(Context::background(), -1s);
  const auto late = detail::measureBandwidth(expired, snap, 30s);
  ASSERT_TRUE(late.err);
  EXPECT_EQ(late.err->message, "context deadline exceeded");
}

// This uses the real platform source. On Linux it must include this test's own PID with a
// non-empty name.
TEST(SnapshotIO, ListsThisProcess) {
  const SnapshotResult s = snapshotIO();
  ASSERT_FALSE(s.err) << s.err->message;
  EXPECT_FALSE(s.processes.empty());
#ifdef __linux__
  const auto self = s.processes.find(::getpid());
  ASSERT_NE(self, s.processes.end());
  EXPECT_FALSE(self->second.name.empty());
#endif
}

#ifdef __linux__
TEST(MeasureBandwidthLinux, SeesAChildWritingDuringTheWindow) {
  // The child writes 64 MiB to /dev/null, which shows in its write-transfer counter.
  constexpr std::uint64_t kWritten = 64ull << 20;
  // The child writes between the two snapshots by their order, not by timing: it starts once
  // the first snapshot is taken, and the second one waits until it has finished.
  int go[2], done[2];
  // The go pipe releases the child to start writing, and the done pipe tells the parent it has
  // finished.
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls in the child.
    const int fd = ::open("/dev/null", O_WRONLY);
    // The child writes a 64 KiB zero buffer 1,024 times to reach kWritten.
    static char buf[1 << 16];
    char c = 0;
    if (::read(go[0], &c, 1) != 1) ::_exit(1);
    for (std::uint64_t written = 0; written < kWritten; written += sizeof buf) {
      if (::write(fd, buf, sizeof buf) < 0) ::_exit(1);
    }
    if (::write(done[1], &c, 1) != 1) ::_exit(1);
    // The child stays alive until killed, so it is still present in the second snapshot. A process
    // missing from either snapshot is left out of the ranking.
    for (;;) ::pause();
  }
  ::close(go[0]);
  ::close(done[1]);
  // Other processes on the machine may move more; keep the child alone in the snapshots so the
  // ranking cannot push it out.
  int snapshots = 0;
  const auto onlyChild = [&]() {
    // On the second call, wait up to 60 s for the child's done byte before snapshotting.
    if (snapshots++ == 1) {
      pollfd p{done[0], POLLIN, 0};
      ::poll(&p, 1, 60'000);
    }
    SnapshotResult s = snapshotIO();
    std::erase_if(s.processes, [child](const auto& kv) { return kv.first != child; });
    // Releasing the child only after the first snapshot is taken puts all its writes between the
    // two snapshots.
    if (snapshots == 1) (void)!::write(go[1], "g", 1);
    return s;
  };
  const auto out = detail::measureBandwidth(Context::background(), onlyChild, kBandwidthWindow);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(go[1]);
  ::close(done[0]);
  ASSERT_FALSE(out.err) << out.err->message;
  ASSERT_TRUE(out.result);
  const auto& top = out.result->Top;
  const auto row =
      std::find_if(top.begin(), top.end(), [&](const ProcessBW& p) { return p.PID == child; });
  ASSERT_NE(row, top.end());
  EXPECT_GE(row->BytesOut, kWritten);
  // The upper bound leaves 1 MiB for any other writes counted against the child.
  EXPECT_LT(row->BytesOut, kWritten + (1 << 20));
  EXPECT_FALSE(row->Name.empty());
}
#endif

}  // namespace
}  // namespace pelloran::network
