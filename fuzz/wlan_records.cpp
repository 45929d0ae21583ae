// The WLAN API's records as a driver fills them: the capture reads an interface list, the
// connection attributes and a BSS list cut from the input. Byte 0 picks which calls fail and
// how short the attributes are; bytes 1 and 2 give the entry counts; the records follow (zeros
// where the input runs out). Counts always match the buffers, as the API promises.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "harness.h"
#include "wifi/wlan.h"

namespace {

using namespace pelloran;
using namespace pelloran::wifi;

class Records final : public WlanApi {
 public:
  std::uint8_t flags = 0;
  std::vector<std::uint8_t> ifaceList, connection, bssList;

  WlanResult WlanOpenHandle(std::uint32_t, std::uint32_t* v, WlanHandle* h) override {
    *v = kWlanClientVersion;
    *h = 1;
    return flags & 1 ? 1 : kWlanSuccess;
  }
  WlanResult WlanCloseHandle(WlanHandle) override { return kWlanSuccess; }
  WlanResult WlanEnumInterfaces(WlanHandle, std::uint8_t** list) override {
    return handOut(ifaceList, list, flags & 2);
  }
  WlanResult WlanQueryInterface(WlanHandle, const WlanGuid&, std::uint32_t, std::uint32_t* size,
                                std::uint8_t** out) override {
    *size = static_cast<std::uint32_t>(connection.size());
    return handOut(connection, out, flags & 4);
  }
  WlanResult WlanGetNetworkBssList(WlanHandle, const WlanGuid&, std::uint32_t, bool,
                                   std::uint8_t** list) override {
    return handOut(bssList, list, flags & 8);
  }
  void WlanFreeMemory(void* p) override { std::free(p); }

 private:
  static WlanResult handOut(const std::vector<std::uint8_t>& v, std::uint8_t** out, bool fail) {
    if (fail) return 1;
    *out = static_cast<std::uint8_t*>(std::malloc(v.empty() ? 1 : v.size()));
    if (!v.empty()) std::memcpy(*out, v.data(), v.size());
    return kWlanSuccess;
  }
};

// The next n bytes of the input, zero-filled past its end.
std::vector<std::uint8_t> take(const std::uint8_t*& p, const std::uint8_t* end, std::size_t n) {
  std::vector<std::uint8_t> out(n);
  const std::size_t have = std::min<std::size_t>(n, static_cast<std::size_t>(end - p));
  if (have > 0) std::memcpy(out.data(), p, have);
  p += have;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  Records api;
  api.flags = data[0];
  const std::uint32_t interfaces = data[1] % 4, entries = data[2] % 16;
  const std::uint8_t* p = data + 3;
  const std::uint8_t* end = data + size;

  api.ifaceList = take(p, end, kInterfaceListHeader + interfaces * kInterfaceEntrySize);
  writeU32(api.ifaceList.data(), interfaces);
  // Attributes cut short when the high bits ask for it.
  const std::size_t attributes = kConnectionAttributesSize - (api.flags >> 4) * 40;
  api.connection = take(p, end, attributes);
  api.bssList = take(p, end, kBssListHeader + entries * kBssEntrySize);
  writeU32(api.bssList.data(), static_cast<std::uint32_t>(api.bssList.size()));
  writeU32(api.bssList.data() + 4, entries);

  const Sample s = captureWith(
      api, [](const core::Context&) { return GatewayResult{}; }, core::Context::background());
  fuzz::require(s.SSID.size() <= kSsidMaxBytes);
  fuzz::require(s.APsOnChannel >= 0 && s.APsOnChannel < 16);
  return 0;
}
