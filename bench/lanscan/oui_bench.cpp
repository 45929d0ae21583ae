// The vendor table: parsing the whole embedded table, the process's real first look-up (in a
// fresh process each time), and one look-up after the load.
//
//   build/default/bench/lanscan/lanscan_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lanscan/oui/oui.h"

namespace oui = pelloran::lanscan::oui;

namespace {

// The same work as the first look-up's load, repeatable.
void BM_ParseWholeTable(benchmark::State& state) {
  const std::string_view table = oui::vendorPrefixTable();
  size_t rows = 0;
  for (auto _ : state) {
    auto map = oui::detail::parseVendorTable(table);
    rows = map.size();
    benchmark::DoNotOptimize(map);
  }
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes"] = static_cast<double>(table.size());
}
BENCHMARK(BM_ParseWholeTable)->Unit(benchmark::kMillisecond);

// The process's first Vendor call: the once-only load plus one look-up. Each iteration runs it
// in a fresh copy of this program (re-executed with kFirstCallFlag), so no repetition finds the
// table loaded; the copy reports the time of that one call.
constexpr const char* kFirstCallFlag = "--first-vendor-call";

int reportFirstVendorCall() {
  const auto start = std::chrono::steady_clock::now();
  auto v = oui::Vendor("00:11:32:12:34:56");
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
          .count();
  std::printf("%lld %zu\n", static_cast<long long>(ns), v.size());
  return v.empty() ? 1 : 0;
}

double firstVendorCallInFreshProcess() {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char flag[64];
  std::snprintf(flag, sizeof flag, "%s", kFirstCallFlag);
  char* argv[] = {self, flag, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[128];
  for (ssize_t n; rc == 0 && (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return std::strtod(text.c_str(), nullptr) / 1e9;
}

void BM_FirstVendorCall(benchmark::State& state) {
  for (auto _ : state) {
    const double seconds = firstVendorCallInFreshProcess();
    if (seconds < 0) {
      state.SkipWithError("the fresh process failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_FirstVendorCall)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_VendorLookup(benchmark::State& state) {
  static const char* kMacs[] = {"00:11:32:12:34:56", "3C-5A-B4-00-00-01", "dca632010203",
                                "12:34:56:78:9a:bc"};
  const char* mac = kMacs[state.range(0)];
  benchmark::DoNotOptimize(oui::Vendor(mac));  // loaded before the timed loop
  for (auto _ : state) benchmark::DoNotOptimize(oui::Vendor(mac));
  state.SetLabel(mac);
}
BENCHMARK(BM_VendorLookup)->DenseRange(0, 3);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], kFirstCallFlag) == 0) return reportFirstVendorCall();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
