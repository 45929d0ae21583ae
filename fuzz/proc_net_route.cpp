// /proc/net/route, read for the default gateway and for the default-route interface.
#include "core/text.h"
#include "harness.h"
#include "network/dns_servers.h"
#include "wifi/gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const std::string_view text = fuzz::asText(data, size);
  const std::string gw = wifi::parseProcNetRoute(text);
  fuzz::require(gw.empty() || core::parseIPv4(gw).has_value());
  network::defaultRouteInterface(text);
  return 0;
}
