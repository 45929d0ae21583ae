// `arp -a` output: every device kept has a user-visible address and a colon MAC.
#include "harness.h"
#include "lanscan/helpers.h"
#include "lanscan/scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  for (const auto& d : lanscan::parseARPOutputWindows(fuzz::asText(data, size)))
    fuzz::require(lanscan::isUserVisibleIP(d.IP) && lanscan::isColonMAC(d.MAC));
  return 0;
}
