// /etc/resolv.conf: only dotted-decimal servers come out.
#include "harness.h"
#include "network/dns_servers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  for (const auto& s : network::parseResolvConf(fuzz::asText(data, size)))
    fuzz::require(network::isStrictIPv4(s));
  return 0;
}
