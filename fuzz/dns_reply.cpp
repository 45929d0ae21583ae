// A DNS reply against the query it answers; the first two input bytes are the query's ID. The
// rest is also taken as a name to encode, which must give a well-formed question.
#include "harness.h"
#include "network/dns.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelloran;
  if (size < 2) return 0;
  const auto id = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
  const std::string_view reply = fuzz::asText(data + 2, size - 2);
  const auto err = network::checkDNSReply(id, reply);
  fuzz::require(!err == (reply.size() >= 2 && static_cast<std::uint8_t>(reply[0]) == data[0] &&
                         static_cast<std::uint8_t>(reply[1]) == data[1]));

  size_t labels = 0;
  for (auto l : network::splitLabels(reply)) labels += l.size() + 1;
  const std::string q = network::buildDNSQuery(id, reply);
  fuzz::require(q.size() == 12 + labels + 1 + 4);
  fuzz::require(!network::checkDNSReply(id, q));
  return 0;
}
