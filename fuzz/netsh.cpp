// `netsh interface ipv4 show dnsservers` output.
#include "harness.h"
#include "network/dns_servers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  for (const auto& s : network::parseNetshServers(fuzz::asText(data, size)))
    fuzz::require(!s.empty());
  return 0;
}
