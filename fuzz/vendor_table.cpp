// The vendor table's reader on any table text, then look-ups in what it loaded.
#include "harness.h"
#include "lanscan/oui/oui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran::lanscan::oui;
  const std::string_view table = pelloran::fuzz::asText(data, size);
  const detail::VendorMap map = detail::parseVendorTable(table);
  for (const char* mac : {"00:11:32:12:34:56", "aa:bb:cc", "001132", "00-1A-2B-3C-4D-5E"})
    detail::lookup(map, mac);
  // Every row's own prefix, as a look-up of it.
  for (size_t at = 0; at + 8 <= table.size(); at = table.find('\n', at + 1)) {
    if (at > 0) ++at;
    if (at + 8 > table.size()) break;
    detail::lookup(map, table.substr(at, 8));
  }
  return 0;
}
