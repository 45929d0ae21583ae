// nl80211 replies: a stream of netlink messages, each parsed as an interface, a scan result and
// a station, then served through the Linux WLAN seam to a whole capture. Each message is copied
// into a buffer of exactly its length, so a read past its end is caught.
#include <cstring>
#include <memory>
#include <vector>

#include "harness.h"
#include "wifi/wlan_nl80211.h"

namespace {

using namespace pelloran;
using namespace pelloran::wifi;

class Replies final : public Nl80211Source {
 public:
  std::vector<NlInterface> ifaces;
  std::vector<NlBss> bss;
  std::vector<NlStation> stas;

  bool interfaces(std::vector<NlInterface>& out) override {
    out = ifaces;
    return true;
  }
  bool scanResults(std::uint32_t, std::vector<NlBss>& out) override {
    out = bss;
    return true;
  }
  bool stations(std::uint32_t, std::vector<NlStation>& out) override {
    out = stas;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto replies = std::make_shared<Replies>();
  std::size_t at = 0;
  while (size - at >= NLMSG_HDRLEN) {
    std::uint32_t len = 0;
    std::memcpy(&len, data + at, sizeof len);
    // The socket layer hands over whole messages: the length never exceeds what arrived.
    const std::size_t n =
        len < NLMSG_HDRLEN || len > size - at ? size - at : static_cast<std::size_t>(len);
    std::vector<std::uint8_t> msg(data + at, data + at + n);
    auto* hdr = reinterpret_cast<nlmsghdr*>(msg.data());
    hdr->nlmsg_len = static_cast<std::uint32_t>(n);
    if (auto i = parseInterfaceMessage(hdr)) replies->ifaces.push_back(*i);
    if (auto b = parseBssMessage(hdr)) replies->bss.push_back(*b);
    if (auto s = parseStationMessage(hdr)) replies->stas.push_back(*s);
    at += NLMSG_ALIGN(n);
    if (at > size) break;
  }

  const auto wlan = makeNl80211Wlan(
      [&]() -> std::unique_ptr<Nl80211Source> { return std::make_unique<Replies>(*replies); });
  const Sample s = captureWith(
      *wlan, [](const core::Context&) { return GatewayResult{}; }, core::Context::background());
  fuzz::require(s.SSID.size() <= kSsidMaxBytes);
  return 0;
}
