// TCP and UDP with deadlines. Winsock and POSIX differences stay inside this module.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::core {

// An owned socket; closed on destruction.
class Socket {
 public:
  using Native = std::intptr_t;  // SOCKET on Windows, int elsewhere
  static constexpr Native kInvalid = -1;

  Socket() = default;
  explicit Socket(Native s) : s_(s) {}
  Socket(Socket&& o) noexcept : s_(o.release()) {}
  Socket& operator=(Socket&& o) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { close(); }

  bool valid() const { return s_ != kInvalid; }
  Native native() const { return s_; }
  Native release() {
    Native s = s_;
    s_ = kInvalid;
    return s;
  }
  void close();

 private:
  Native s_ = kInvalid;
};

// "host:port", with an IPv6 literal in square brackets.
std::string joinHostPort(std::string_view host, int port);

struct Dialed {
  Socket socket;
  Failure err;
};

// Connects by TCP to host:port. A host name is resolved through the system resolver, bounded by
// the same timeout (a slow resolver is abandoned, never waited for). Ends at the earlier of
// `timeout` and the context. A refusal carries "connection refused" in its message on every
// platform.
Dialed tcpConnect(const Context& ctx, const std::string& host, int port, Clock::duration timeout);

// A non-blocking UDP socket connected to a numeric address (any form a Peer's ip takes), so only
// that peer's datagrams arrive; its receive buffer is asked to hold `receiveBytes`.
Dialed udpConnect(const std::string& ip, int port, int receiveBytes = 0);

Failure sendAll(const Socket& s, std::string_view bytes);

struct Received {
  size_t size = 0;
  Failure err;  // "i/o timeout" at the deadline, the context's error when it ends first
};

// Receives one read's worth into buf, waiting until data arrives, `deadline` passes or ctx ends.
Received recvWithDeadline(const Context& ctx, const Socket& s, char* buf, size_t cap,
                          Clock::time_point deadline);

// ---- one socket, many peers ----
// An IP address and port.
struct Peer {
  // IPv4 in dotted decimal; or IPv6 as inet_pton reads it, optionally followed by "%" and the
  // zone a link-local address needs: an interface's name or its index ("fe80::1%eth0",
  // "fe80::1%12"). A zone that names no interface is dropped, as the C library's resolver does.
  std::string ip;
  int port = 0;
  bool operator==(const Peer&) const = default;
};

// A non-blocking UDP socket bound to ip:port (port 0: any free one; ip as a Peer's) and connected
// to nothing, so one socket can talk to several peers of its address family; its receive buffer
// is asked to hold `receiveBytes`.
Dialed udpBind(const std::string& ip, int port, int receiveBytes = 0);
// The port a socket is bound to; 0 when unknown.
int localPort(const Socket& s);

// Refused: the peer of a connected socket reported that nothing listens there.
enum class IOStatus { Done, WouldBlock, Refused, Failed };
IOStatus sendTo(const Socket& s, const Peer& to, std::string_view bytes);
struct Datagram {
  IOStatus status = IOStatus::Failed;
  size_t size = 0;  // a datagram longer than the buffer is cut to it
  Peer from;        // an IPv6 sender's zone, when it has one, as an index
};
// One datagram, without waiting. A peer's report that an earlier datagram did not arrive
// (Windows delivers it here) is not a failure: it only wakes the socket.
Datagram recvFrom(const Socket& s, char* buf, size_t cap);

// The same on a socket from udpConnect (non-blocking), which hears only its peer. Unlike an
// unconnected socket it learns when nothing listens there: Refused, at once.
IOStatus sendDatagram(const Socket& s, std::string_view bytes);
Datagram recvDatagram(const Socket& s, char* buf, size_t cap);  // `from` is left empty

struct Readiness {
  bool readable = false;
  bool writable = false;
  Failure err;
};
// Waits until s can be read, or written too when wantWrite, `deadline` passes or ctx ends; then
// neither flag is set.
Readiness waitIO(const Context& ctx, const Socket& s, bool wantWrite, Clock::time_point deadline);
// The same for several sockets (at most 8): ready when any one of them is.
Readiness waitIO(const Context& ctx, std::span<const Socket* const> sockets, bool wantWrite,
                 Clock::time_point deadline);

// Parses a numeric IPv4 or IPv6 address; false for host names.
bool isNumericIP(const std::string& host);

// The name a reverse look-up gives for a numeric IPv4 address, or empty. Blocks for as long as the
// system resolver takes and cannot be interrupted: callers that need a deadline abandon it.
std::string hostNameOf(const std::string& ipv4);

}  // namespace pelloran::core
