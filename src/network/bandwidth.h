// Which processes move the most data: every process's I/O counters read twice, 3 seconds apart,
// ranked by the bytes read and written in between (disk and network together).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::network {

inline constexpr std::chrono::seconds kBandwidthWindow{3};
inline constexpr size_t kBandwidthTop = 8;

struct ProcessBW {
  std::int64_t PID = 0;
  std::string Name;      // executable file name from the second snapshot
  std::string Friendly;  // product name; empty when not a known product
  std::uint64_t BytesIn = 0;
  std::uint64_t BytesOut = 0;
  bool Pauseable = false;
};

struct BandwidthResult {
  std::chrono::system_clock::time_point SampleStart;
  std::chrono::system_clock::time_point SampleEnd;
  std::vector<ProcessBW> Top;  // at most kBandwidthTop: named products first
  std::string Heuristic;
};

// The per-process I/O counters in the order Windows lays them out (IO_COUNTERS).
struct procIoCounters {
  std::uint64_t ReadOperationCount = 0;
  std::uint64_t WriteOperationCount = 0;
  std::uint64_t OtherOperationCount = 0;
  std::uint64_t ReadTransferCount = 0;
  std::uint64_t WriteTransferCount = 0;
  std::uint64_t OtherTransferCount = 0;
};

struct processSnapshot {
  std::string name;
  procIoCounters io;
};

using Snapshot = std::map<std::int64_t, processSnapshot>;

struct SnapshotResult {
  Snapshot processes;
  core::Failure err;
};

struct BandwidthOutcome {
  std::shared_ptr<BandwidthResult> result;  // absent on failure
  core::Failure err;
};

// Blocks for the window plus two snapshots; the context ends the wait early.
BandwidthOutcome MeasureBandwidth(const core::Context& ctx);

// Every process whose counters can be read; processes that cannot be opened are left out.
SnapshotResult snapshotIO();  // bandwidth_<platform>.cpp

// Windows builds only: GetProcessIoCounters of kernel32.dll, loaded from the system directory on
// first use. `process` is a HANDLE.
core::Failure getProcessIoCounters(void* process, procIoCounters* out);

std::string FriendlyName(std::string_view exe);
bool IsPauseable(std::string_view exe);

namespace detail {
using SnapshotFn = std::function<SnapshotResult()>;
BandwidthOutcome measureBandwidth(const core::Context& ctx, const SnapshotFn& snapshot,
                                  core::Clock::duration window);
// The rows of processes present in both snapshots that moved bytes, ranked and cut.
std::vector<ProcessBW> rankProcesses(const Snapshot& first, const Snapshot& second);
// The product table: normalised executable names and the product each belongs to.
struct ProductName {
  std::string_view key;
  std::string_view product;
};
std::span<const ProductName> productNames();
// Trimmed, lower-cased, without one ".exe" and then one ".app" ending.
std::string normaliseExecutable(std::string_view exe);
// Linux builds: the counters of one /proc/<pid>/io; false unless rchar and wchar are there.
bool parseProcIo(std::string_view text, procIoCounters* io);
}  // namespace detail

}  // namespace pelloran::network
