// The vendor table: parsing the whole embedded table, the process's real first look-up, and
// one look-up after the load.
//
//   build/default/bench/lanscan/lanscan_bench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <chrono>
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

// The process's first Vendor call: the once-only load plus one look-up. It can run only once,
// so it must be the first benchmark to call Vendor.
void BM_FirstVendorCall(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto v = oui::Vendor("00:11:32:12:34:56");
    benchmark::DoNotOptimize(v);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_FirstVendorCall)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
