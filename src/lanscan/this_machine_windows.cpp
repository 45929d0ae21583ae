// This machine's interfaces on Windows: GetAdaptersAddresses gives each adapter's state, its
// hardware address and its IPv4 addresses with their on-link prefix lengths.
// winsock2.h must come before iphlpapi.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
// clang-format on

#include <array>
#include <cstring>

#include "core/dll_search.h"
#include "core/text.h"
#include "core/win_text.h"
#include "lanscan/this_machine.h"

namespace pelloran::lanscan {
namespace {

constexpr DWORD kSoftwareLoopback = 24;  // the adapter type of the loopback interface

// The adapters' list; empty when it cannot be read. The list can grow between the call that
// sizes it and the call that fills it, so a few tries settle it.
std::vector<unsigned char> adapters() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                           GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_SKIP_FRIENDLY_NAME;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buf;
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int tries = 0; tries < 3 && rc == ERROR_BUFFER_OVERFLOW; ++tries) {
    buf.assign(size, 0);
    rc = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  if (rc != NO_ERROR) buf.clear();
  return buf;
}

}  // namespace

std::vector<OwnInterface> ownInterfaces() {
  // Without iphlpapi.dll there is no own record, as when the call fails.
  if (core::loadSystemLibrary("iphlpapi.dll")) return {};
  std::vector<unsigned char> buf = adapters();
  std::vector<OwnInterface> out;
  if (buf.empty()) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp || a->IfType == kSoftwareLoopback) continue;
    const std::string mac =
        a->PhysicalAddressLength == 6 ? core::macText(a->PhysicalAddress) : std::string();
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (sa == nullptr || sa->sa_family != AF_INET) continue;
      core::IPv4Octets b{};
      std::memcpy(b.data(), &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, 4);
      out.push_back({core::dottedDecimal(b), static_cast<int>(u->OnLinkPrefixLength), mac});
    }
  }
  return out;
}

std::string machineHostName() {
  std::array<wchar_t, 256> buf{};
  DWORD size = static_cast<DWORD>(buf.size());
  if (!GetComputerNameExW(ComputerNameDnsHostname, buf.data(), &size)) return {};
  return core::narrow(std::wstring(buf.data(), size));
}

}  // namespace pelloran::lanscan
