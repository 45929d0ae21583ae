// Test fixtures for the network checks: public addresses on a sealed loopback.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "dns_responder.h"
#include "support/sandbox.h"

namespace pelloran::testing {

// True when the namespace is sealed and every IPv4 route in it is on loopback, so nothing a
// test sends to a public address can leave.
inline bool onlyLoopbackRoutes() {
  if (!sealedNamespace()) return false;
#ifdef _WIN32
  return true;  // the Wine runner seals the whole session
#else
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.rfind("lo\t", 0) != 0) return false;
  }
  return true;
#endif
}

// Puts each address on loopback; false when that is not possible here.
inline bool addLoopbackAddresses(const std::vector<std::string>& ips) {
  for (const std::string& ip : ips) {
    const int rc = run({"ip", "addr", "add", ip + "/32", "dev", "lo"});
    if (rc != 0 && rc != 2) return false;  // 2: already there
  }
  return true;
}

}  // namespace pelloran::testing
