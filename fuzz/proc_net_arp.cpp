// /proc/net/arp: every device kept has a user-visible address; the merge takes any list.
#include "harness.h"
#include "lanscan/helpers.h"
#include "lanscan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const auto devices = lanscan::parseProcNetARP(fuzz::asText(data, size));
  for (const auto& d : devices) fuzz::require(lanscan::isUserVisibleIP(d.IP));
  lanscan::dedupeAndSort(devices);
  return 0;
}
