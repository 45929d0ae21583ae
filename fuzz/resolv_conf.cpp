// /etc/resolv.conf: only dotted-decimal servers come out.
#include "harness.h"
#include "core/dns_wire.h"
#include "core/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  for (const auto& s : core::parseResolvConf(fuzz::asText(data, size)))
    fuzz::require(core::parseIPv4(s).has_value());
  return 0;
}
