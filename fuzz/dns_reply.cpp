// A DNS reply against the query it should answer; the first two input bytes are the query's ID,
// the query asks for www.google.com. The rest is also taken as a name to encode, which must give
// a well-formed question that its own echo does not answer but its response does (or none, when
// a label or the name is too long for the wire); and as a reply whose answer section names the
// question's name.
#include "harness.h"
#include "core/dns_wire.h"

namespace {

bool foldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  if (size < 2) return 0;
  const auto id = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  const std::string_view reply = fuzz::asText(data + 2, size - 2);

  const std::string asked = core::buildDNSQuery(id, "www.google.com.");
  if (core::isDNSResponseTo(asked, reply)) {
    const std::size_t n = asked.size();
    fuzz::require(reply.size() >= n && reply.substr(0, 2) == asked.substr(0, 2));
    fuzz::require((static_cast<std::uint8_t>(reply[2]) & 0x80) != 0);
    fuzz::require((static_cast<std::uint8_t>(reply[2]) & 0x78) == 0);  // opcode QUERY
    fuzz::require(reply.substr(4, 2) == asked.substr(4, 2));
    fuzz::require(foldedEqual(reply.substr(12, n - 16), asked.substr(12, n - 16)));
    fuzz::require(reply.substr(n - 4, 4) == asked.substr(n - 4, 4));
    const int rcode = static_cast<std::uint8_t>(reply[3]) & 0x0f;
    fuzz::require(!core::checkDNSRcode(reply) == (rcode == 0 || rcode == 3));
  }

  // Whatever the bytes, the answer's names are bounded, dotted text.
  for (const std::string& n : core::dnsAnswerNames(reply, core::kDNSTypePTR))
    fuzz::require(!n.empty() && n.size() < core::kDNSMaxNameBytes && n.back() == '.');

  size_t labels = 0;
  bool fits = true;
  for (auto l : core::splitLabels(reply)) {
    labels += l.size() + 1;
    fits = fits && l.size() <= core::kDNSMaxLabelBytes;
  }
  fits = fits && labels + 1 <= core::kDNSMaxNameBytes;
  const std::string q = core::buildDNSQuery(id, reply);
  fuzz::require(q.empty() == !fits);
  if (!fits) return 0;
  fuzz::require(q.size() == 12 + labels + 1 + 4);
  fuzz::require(!core::isDNSResponseTo(q, q));
  std::string response = q;
  response[2] = static_cast<char>(response[2] | 0x80);
  fuzz::require(core::isDNSResponseTo(q, response));
  return 0;
}
