// /proc/<pid>/io and the process name beside it (/proc/<pid>/comm), as the first line.
#include "harness.h"
#include "network/bandwidth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const auto [name, io] = fuzz::firstLine(fuzz::asText(data, size));
  network::procIoCounters counters;
  network::detail::parseProcIo(io, &counters);
  network::FriendlyName(name);
  network::IsPauseable(name);
  network::detail::normaliseExecutable(name);
  return 0;
}
