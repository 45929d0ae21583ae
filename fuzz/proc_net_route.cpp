// /proc/net/route, read for the default gateway and for the default-route interface.
#include "harness.h"
#include "network/dns_servers.h"
#include "wifi/gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const std::string_view text = fuzz::asText(data, size);
  const std::string gw = wifi::parseProcNetRoute(text);
  fuzz::require(gw.empty() || wifi::isIPv4(gw));
  network::defaultRouteInterface(text);
  return 0;
}
