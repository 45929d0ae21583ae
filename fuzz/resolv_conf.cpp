// /etc/resolv.conf: only dotted-decimal servers come out, three at most.
#include "harness.h"
#include "core/dns_wire.h"
#include "core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const auto servers = core::parseResolvConf(fuzz::asText(data, size));
  fuzz::require(servers.size() <= 3);
  for (const auto& s : servers) fuzz::require(core::parseIPv4(s).has_value());
  return 0;
}
