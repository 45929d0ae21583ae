/*
 * Creates IPv4 TCP sockets for tests, with closeFd and startup hiding the Winsock and POSIX
 * differences. Every socket comes from bound, which binds it and reads back the port the kernel
 * picked. open then listens, silent also connects one client to fill a zero backlog, and
 * unusedPort binds and closes at once. A Listener owns up to two descriptors and closes them in
 * its destructor; a move leaves -1 in the source so nothing is closed twice.
 */
#include "support/listeners.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pelloran::testing {
namespace {

#ifdef _WIN32
void closeFd(long long fd) { closesocket(static_cast<SOCKET>(fd)); }
void startup() {
  // The function-local static makes WSAStartup run once per process; its result is kept only to
  // force that single call.
  static const bool ok = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  (void)ok;
}
#else
void closeFd(long long fd) { ::close(static_cast<int>(fd)); }
void startup() {}
#endif

// The result of inet_pton is not checked, so a string it cannot parse leaves sin_addr zeroed by
// the value-initialisation.
sockaddr_in address(const std::string& ip, int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<unsigned short>(port));
  inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
  return a;
}

long long bound(const std::string& ip, int port, int* actual) {
  startup();
  const auto fd = static_cast<long long>(::socket(AF_INET, SOCK_STREAM, 0));
  int on = 1;
  setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<char*>(&on),
             sizeof on);
  sockaddr_in a = address(ip, port);
  if (::bind(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    throw std::runtime_error("bind " + ip + ":" + std::to_string(port));
  socklen_t len = sizeof a;
  getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&a), &len);
  *actual = ntohs(a.sin_port);
  return fd;
}

}  // namespace

Listener Listener::open(const std::string& ip, int port, int backlog) {
  Listener l;
  l.fd_ = bound(ip, port, &l.port_);
  ::listen(static_cast<int>(l.fd_), backlog);
  return l;
}

Listener Listener::silent(const std::string& ip, int port) {
  Listener l = open(ip, port, 0);
  // One completed connection fills a zero backlog; later SYNs are dropped by the kernel.
  l.filler_ = static_cast<long long>(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = address(ip, l.port_);
  ::connect(static_cast<int>(l.filler_), reinterpret_cast<sockaddr*>(&a), sizeof a);
  return l;
}

#ifdef _WIN32
std::optional<long long> Listener::droppedConnects() { return std::nullopt; }
#else
// The kernel counts a SYN turned away by a full accept queue as TcpExt ListenDrops, per namespace.
std::optional<long long> Listener::droppedConnects() {
  std::ifstream in("/proc/net/netstat");
  // /proc/net/netstat holds a line of field names followed by a line of their values with the same
  // prefix, so two lines are read together and walked column by column.
  for (std::string names, values; std::getline(in, names) && std::getline(in, values);) {
    std::istringstream n(names), v(values);
    for (std::string name, value; n >> name && v >> value;)
      if (name == "ListenDrops" && names.rfind("TcpExt:", 0) == 0) return std::stoll(value);
  }
  return std::nullopt;
}
#endif

int Listener::unusedPort() {
  int port = 0;
  // The port is free when returned, but nothing holds it afterwards.
  closeFd(bound("127.0.0.1", 0, &port));
  return port;
}

Listener::Listener(Listener&& o) noexcept : fd_(o.fd_), filler_(o.filler_), port_(o.port_) {
  // Setting both descriptors to -1 makes the moved-from destructor close nothing.
  o.fd_ = o.filler_ = -1;
}

Listener::~Listener() {
  if (filler_ >= 0) closeFd(filler_);
  if (fd_ >= 0) closeFd(fd_);
}

}  // namespace pelloran::testing
