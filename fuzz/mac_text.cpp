// MAC address texts as the ARP table and the user's platform print them: prefix extraction,
// the built-in table's look-up and the scan's normalisation.
#include "harness.h"
#include "lanscan/helpers.h"
#include "lanscan/lanscan.h"
#include "lanscan/oui/oui.h"

namespace {

// What trimming may remove: ASCII white space and the UTF-8 forms of the other Unicode spaces,
// written out here rather than decoded.
size_t spaceAt(std::string_view s) {
  static const std::string_view kSpaces[] = {
      "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81",
      "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86",
      "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
      "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};
  if (!s.empty() && (s[0] == ' ' || (s[0] >= '\t' && s[0] <= '\r'))) return 1;
  for (auto sp : kSpaces)
    if (s.substr(0, sp.size()) == sp) return sp.size();
  return 0;
}

bool allSpace(std::string_view s) {
  while (!s.empty()) {
    const size_t n = spaceAt(s);
    if (n == 0) return false;
    s.remove_prefix(n);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const std::string_view mac = fuzz::asText(data, size);
  const std::string oui = lanscan::oui::extractOUI(mac);
  fuzz::require(oui.empty() || (oui.size() == 8 && oui[2] == ':' && oui[5] == ':'));
  lanscan::oui::IsLocallyAdministered(mac);
  lanscan::oui::Vendor(mac);
  const std::string_view trimmed = lanscan::oui::detail::trimUnicodeSpace(mac);
  fuzz::require(trimmed.data() >= mac.data() &&
                trimmed.data() + trimmed.size() <= mac.data() + mac.size());
  const auto head = static_cast<size_t>(trimmed.data() - mac.data());
  fuzz::require(allSpace(mac.substr(0, head)) && allSpace(mac.substr(head + trimmed.size())));
  const std::string norm = lanscan::normaliseMAC(mac);
  if (lanscan::isColonMAC(norm)) fuzz::require(norm.size() == 17);
  return 0;
}
