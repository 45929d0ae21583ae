// `route print 0.0.0.0` output: the gateway found is always an address.
#include "core/text.h"
#include "harness.h"
#include "wifi/gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const std::string gw = wifi::parseRouteOutputWindows(fuzz::asText(data, size));
  fuzz::require(gw.empty() || core::parseIPv4(gw).has_value());
  return 0;
}
