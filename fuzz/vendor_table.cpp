// The vendor table's reader on any table text, then look-ups in what it loaded.
#include "harness.h"
#include "lanscan/oui/oui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran::lanscan::oui;
  const std::string_view table = pelloran::fuzz::asText(data, size);
  const detail::VendorMap map = detail::parseVendorTable(table);
  for (const char* mac : {"00:11:32:12:34:56", "aa:bb:cc", "001132", "00-1A-2B-3C-4D-5E"})
    detail::lookup(map, mac);
  // Every line's first eight bytes, as a look-up of that row's own prefix.
  for (std::string_view rest = table; !rest.empty();) {
    const auto [line, next] = pelloran::fuzz::firstLine(rest);
    if (line.size() >= 8) detail::lookup(map, line.substr(0, 8));
    rest = next;
  }
  return 0;
}
