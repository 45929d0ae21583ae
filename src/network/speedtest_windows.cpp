#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <cstdio>
#include <limits>

#include "core/dll_search.h"
#include "network/speedtest.h"

namespace pelloran::network {

core::Failure fillRandom(unsigned char* buf, std::size_t size) {
  // The upload fails with this reason rather than the program ending at the first call.
  if (auto e = core::loadSystemLibrary("bcrypt.dll")) return e;
  constexpr std::size_t kMaxChunk = std::numeric_limits<ULONG>::max();
  while (size > 0) {
    const ULONG n = static_cast<ULONG>(size < kMaxChunk ? size : kMaxChunk);
    const NTSTATUS st = BCryptGenRandom(nullptr, buf, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (st != 0) {
      char msg[64];
      std::snprintf(msg, sizeof msg, "BCryptGenRandom: status 0x%08lx",
                    static_cast<unsigned long>(st));
      return core::Error{msg};
    }
    buf += n;
    size -= n;
  }
  return std::nullopt;
}

}  // namespace pelloran::network
