// Windows `ping` output in any display language: the round trip is a real one, within the
// probe's budget, and the loss a percentage.
#include "harness.h"
#include "wifi/gateway.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const wifi::PingResult r = wifi::parsePingOutputWindows(fuzz::asText(data, size));
  fuzz::require(r.ms >= 0 && r.ms <= 3000 && r.lossPct >= 0 && r.lossPct <= 100);
  return 0;
}
