// `resolvectl dns` output; the first line names the default-route interface.
#include "core/text.h"
#include "harness.h"
#include "network/dns_servers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const auto [iface, output] = fuzz::firstLine(fuzz::asText(data, size));
  for (const auto& s : network::parseResolvectlDNS(output, iface))
    fuzz::require(core::parseIPv4(s).has_value());
  return 0;
}
