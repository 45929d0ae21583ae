// Test fixtures for the network checks: public addresses on a sealed loopback.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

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

// Binds one socket of `type` per address, all on `port` at the same time; true when every bind
// succeeds. Wine binds UDP sockets per interface (so even to an address that is not there), and
// cannot hold one UDP port on two loopback addresses at once, which the DNS fixtures need.
inline bool canBindAll(const std::vector<std::string>& ips, int type, int port) {
#ifdef _WIN32
  WSADATA d;
  WSAStartup(MAKEWORD(2, 2), &d);
  using Fd = SOCKET;
  auto closeOne = [](Fd fd) { closesocket(fd); };
#else
  using Fd = int;
  auto closeOne = [](Fd fd) { ::close(fd); };
#endif
  std::vector<Fd> fds;
  bool ok = true;
  for (const std::string& ip : ips) {
    const Fd fd = ::socket(AF_INET, type, 0);
    fds.push_back(fd);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ok = false;
      break;
    }
  }
  for (const Fd fd : fds) closeOne(fd);
  return ok;
}

// Puts each address on loopback and checks that test servers can use them: TCP listeners, or
// with a UDP port given, UDP servers on that port on all of them at once. Where the test cannot run
// `ip` itself (Windows under Wine), the runner may have added the addresses beforehand.
inline bool addLoopbackAddresses(const std::vector<std::string>& ips, int udpPort = 0) {
#ifndef _WIN32
  for (const std::string& ip : ips) run({"ip", "addr", "add", ip + "/32", "dev", "lo"});
#endif
  return udpPort == 0 ? canBindAll(ips, SOCK_STREAM, 0) : canBindAll(ips, SOCK_DGRAM, udpPort);
}

}  // namespace pelloran::testing
