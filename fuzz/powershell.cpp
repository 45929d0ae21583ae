// PowerShell's outputs: the server list, and the adapter name, which goes back into a script
// inside single quotes and must never be able to end them.
#include "core/text.h"
#include "harness.h"
#include "network/dns_servers.h"

namespace {

// Every character PowerShell takes for a single quote: ' and U+2018..U+201B.
size_t quoteAt(std::string_view s, size_t i) {
  if (s[i] == '\'') return 1;
  if (i + 2 < s.size() && static_cast<unsigned char>(s[i]) == 0xE2 &&
      static_cast<unsigned char>(s[i + 1]) == 0x80 &&
      static_cast<unsigned char>(s[i + 2]) >= 0x98 && static_cast<unsigned char>(s[i + 2]) <= 0x9B)
    return 3;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  const std::string_view text = fuzz::asText(data, size);
  for (const auto& s : network::parsePowerShellServers(text)) fuzz::require(!s.empty());

  // Inside the quotes, quote characters only ever come in pairs.
  const std::string escaped = network::powershellEscape(core::trim(text));
  for (size_t i = 0; i < escaped.size();) {
    const size_t n = quoteAt(escaped, i);
    if (n == 0) {
      ++i;
      continue;
    }
    fuzz::require(i + n < escaped.size() && quoteAt(escaped, i + n) != 0);
    i += n + quoteAt(escaped, i + n);
  }
  return 0;
}
