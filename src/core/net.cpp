/*
 * Gives Winsock and POSIX the same socket primitives: lastError, openSocket, setNonBlocking,
 * waitAnyOf and errorText, one set per platform, on which the public functions are built.
 * tcpConnect resolves a host name on a detached worker bounded by the dial's deadline, then tries
 * each address in turn, IPv4 first. Each try is a non-blocking connect waited on in 10 ms slices,
 * so the context is checked between them. UDP sockets come only from numeric addresses, connected
 * (udpConnect) or bound (udpBind), and are non-blocking: their sends and receives return an
 * IOStatus, and waitIO is how a caller waits on them. On Windows, ensureStarted must run before
 * the first socket call; each entry point that opens a socket or calls the C library's address
 * functions calls it first.
 */
#include "core/net.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/text.h"
#include "core/worker.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace pelloran::core {
namespace {

// Poll in short slices so a cancelled context is noticed promptly; a ready socket still returns
// at once, so measured times are not rounded up to a slice.
constexpr int kSliceMs = 10;
// Bits of the mask waitAnyOf returns; 3 means both directions are ready.
constexpr int kCanRead = 1, kCanWrite = 2;

// ---- portability shims ----
#ifdef _WIN32
using NativeSock = SOCKET;
// Winsock reports a non-blocking connect still in progress as WSAEWOULDBLOCK, so both constants
// hold the same code and connectOne's test accepts it under either name.
constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kInProgress = WSAEWOULDBLOCK;
// A datagram longer than the buffer: the buffer holds its start.
constexpr int kMessageCut = WSAEMSGSIZE;
// An ICMP "port unreachable" for an earlier datagram, reported on the next receive.
constexpr int kPeerUnreachable = WSAECONNRESET;
// Must be read straight after the failing call, before another socket call can replace the code.
int lastError() { return WSAGetLastError(); }
void closeNative(NativeSock s) { closesocket(s); }
// WSAStartup runs once, on first use, inside a function-local static that C++ initialises only
// once even across threads; its result is kept but not acted on.
void ensureStarted() {
  static const bool started = [] {
    WSADATA d;
    return WSAStartup(MAKEWORD(2, 2), &d) == 0;
  }();
  (void)started;
}
// Not inheritable: a child process must never keep one of our sockets open. Overlapped, as
// socket() would make it.
NativeSock openSocket(int family, int type, int protocol) {
  // No protocol info and group 0: a plain socket of the given family, type and protocol.
  return WSASocketW(family, type, protocol, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}
bool setNonBlocking(NativeSock s) {
  u_long on = 1;
  return ioctlsocket(s, FIONBIO, &on) == 0;
}
NativeSock toNative(Socket::Native s) { return static_cast<NativeSock>(s); }
// INVALID_SOCKET becomes kInvalid, so Socket::valid() means the same on both platforms.
Socket::Native fromNative(NativeSock s) {
  return s == INVALID_SOCKET ? Socket::kInvalid : static_cast<Socket::Native>(s);
}
// The listed codes use the POSIX wording so messages read alike on every platform ("connection
// refused" above all); any other code is shown as "socket error " and its decimal number.
std::string errorText(int code) {
  switch (code) {
    case WSAECONNREFUSED: return "connection refused";
    case WSAETIMEDOUT: return "connection timed out";
    case WSAENETUNREACH: return "network is unreachable";
    case WSAEHOSTUNREACH: return "no route to host";
    case WSAECONNRESET: return "connection reset by peer";
    case WSAEADDRNOTAVAIL: return "cannot assign requested address";
    default: return "socket error " + std::to_string(code);
  }
}
// Waits up to ms for the directions asked on any of the sockets; -1 error, else a mask of
// kCanRead and kCanWrite. select() rather than WSAPoll: older WSAPoll never reports a failed
// connect, which shows in the exception set and counts as ready for whatever was asked.
int waitAnyOf(const NativeSock* s, size_t count, bool read, bool write, int ms) {
  // Each socket goes into all three sets, but a set not asked for is passed to select as null, so
  // only the exception set is always looked at.
  fd_set rs, ws, ex;
  FD_ZERO(&rs);
  FD_ZERO(&ws);
  FD_ZERO(&ex);
  for (size_t i = 0; i < count; ++i) {
    FD_SET(s[i], &rs);
    FD_SET(s[i], &ws);
    FD_SET(s[i], &ex);
  }
  // The wait split into seconds and microseconds: 1500 ms becomes {1, 500000}.
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  // Winsock ignores select's first argument, hence 0; a timeout returns 0 and falls through to an
  // empty mask.
  const int n = select(0, read ? &rs : nullptr, write ? &ws : nullptr, &ex, &tv);
  if (n < 0) return -1;
  int got = 0;
  for (size_t i = 0; i < count; ++i) {
    const bool failed = FD_ISSET(s[i], &ex) != 0;
    got |= ((read && (failed || FD_ISSET(s[i], &rs))) ? kCanRead : 0) |
           ((write && (failed || FD_ISSET(s[i], &ws))) ? kCanWrite : 0);
  }
  return got;
}
// Connected datagram sockets learn of an ICMP "port unreachable" as a reset; Wine passes the
// host's refusal on as it is.
bool peerRefused(int code) { return code == WSAECONNRESET || code == WSAECONNREFUSED; }
// Windows lists an IPv6 zone by its index; a name is not looked up.
std::uint32_t interfaceIndex(const std::string&) { return 0; }
#else
using NativeSock = int;
// On POSIX an in-progress connect reports EINPROGRESS and a full or empty non-blocking socket
// EAGAIN.
constexpr int kWouldBlock = EAGAIN;
constexpr int kInProgress = EINPROGRESS;
constexpr int kMessageCut = EMSGSIZE;  // never: Linux cuts a long datagram quietly
// Linux reports an ICMP "port unreachable" to a connected UDP socket as ECONNREFUSED on its next
// call.
constexpr int kPeerUnreachable = ECONNREFUSED;
int lastError() { return errno; }
void closeNative(NativeSock s) { ::close(s); }
void ensureStarted() {}
NativeSock openSocket(int family, int type, int protocol) {
  // SOCK_CLOEXEC keeps the socket out of programs this process executes, as
  // WSA_FLAG_NO_HANDLE_INHERIT does on Windows.
  return ::socket(family, type | SOCK_CLOEXEC, protocol);
}
bool setNonBlocking(NativeSock s) {
  const int fl = fcntl(s, F_GETFL, 0);
  return fl >= 0 && fcntl(s, F_SETFL, fl | O_NONBLOCK) == 0;
}
NativeSock toNative(Socket::Native s) { return static_cast<NativeSock>(s); }
// socket() returns a negative value only on failure.
Socket::Native fromNative(NativeSock s) { return s < 0 ? Socket::kInvalid : s; }
std::string errorText(int code) {
  if (code == ECONNREFUSED) return "connection refused";
  return std::strerror(code);
}
int waitAnyOf(const NativeSock* s, size_t count, bool read, bool write, int ms) {
  // At most 8 sockets are polled; any beyond that are not waited on. waitIO caps its list at the
  // same 8.
  constexpr size_t kMaxSockets = 8;
  pollfd p[kMaxSockets];
  count = std::min(count, kMaxSockets);
  for (size_t i = 0; i < count; ++i)
    p[i] = {s[i], static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0)), 0};
  const int n = ::poll(p, static_cast<nfds_t>(count), ms);
  // An interrupted poll counts as a timeout (0), so the caller's loop just waits again.
  if (n < 0) return errno == EINTR ? 0 : -1;
  int got = 0;
  for (size_t i = 0; i < count; ++i) {
    // An error or hang-up counts as ready for what was asked: the next call reports it.
    const bool failed = (p[i].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
    got |= ((read && (failed || (p[i].revents & POLLIN))) ? kCanRead : 0) |
           ((write && (failed || (p[i].revents & POLLOUT))) ? kCanWrite : 0);
  }
  return got;
}
bool peerRefused(int code) { return code == ECONNREFUSED; }
// if_nametoindex gives 0 when no interface has that name.
std::uint32_t interfaceIndex(const std::string& name) { return if_nametoindex(name.c_str()); }
#endif

// Best effort: the system may grant less.
void setReceiveBuffer(NativeSock s, int bytes) {
  // Zero or negative keeps the system's default; the setsockopt result is not checked.
  if (bytes > 0)
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

int waitEither(NativeSock s, bool read, bool write, int ms) {
  return waitAnyOf(&s, 1, read, write, ms);
}

// Waits up to ms for readability (or writability); -1 error, 0 timeout, 1 ready.
int waitSocket(NativeSock s, bool forWrite, int ms) {
  // Only one direction is asked for, so any bit in the mask means ready.
  const int r = waitEither(s, !forWrite, forWrite, ms);
  return r < 0 ? -1 : (r == 0 ? 0 : 1);
}

// The time left, clamped to 0..kSliceMs: 25 ms left gives 10, 3 ms gives 3, a passed deadline
// gives 0. Callers raise 0 to 1 with std::max, so poll never gets a zero timeout and the loop
// never spins without waiting.
int sliceUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, kSliceMs));
}

// Waits for the socket until deadline or the context ends. Empty on ready.
Failure waitReady(const Context& ctx, NativeSock s, bool forWrite, Clock::time_point deadline) {
  // The context is checked before the deadline, so an ended context wins over a timeout; each pass
  // waits one slice at most.
  for (;;) {
    if (auto e = ctx.err()) return e;
    if (Clock::now() >= deadline) return Error{"i/o timeout"};
    const int r = waitSocket(s, forWrite, std::max(1, sliceUntil(deadline)));
    if (r < 0) return Error{errorText(lastError())};
    if (r > 0) return std::nullopt;
  }
}

struct Address {
  // Large enough for either family; len is how much of it the address uses.
  sockaddr_storage ss{};
  socklen_t len = 0;
};

// The zone of a link-local (or link- and node-local multicast) IPv6 address: an interface's name
// or a decimal index, as the C library's resolver reads a nameserver's; 0 when it is neither.
std::uint32_t zoneIndex(const IPv6Bytes& a, std::string_view zone) {
  // Link-local unicast, or multicast whose scope nibble (low four bits of the second byte) is 1
  // (interface-local) or 2 (link-local).
  const bool local =
      isLinkLocalIPv6(a) || (a[0] == 0xff && ((a[1] & 0x0f) == 1 || (a[1] & 0x0f) == 2));
  // A name is looked up only for such local addresses; digits are read as an index for any
  // address: "eth0" on fe80::1 gives that interface's index, "12" gives 12, "eth0" on a global
  // address or "12x" gives 0.
  if (local && !zone.empty()) {
    if (const std::uint32_t i = interfaceIndex(std::string(zone))) return i;
  }
  if (zone.empty() || !isDigit(zone[0])) return 0;
  std::uint64_t v = 0;
  for (const char c : zone) {
    if (!isDigit(c)) return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // A value over 32 bits gives no zone: "4294967296" yields 0.
    if (v > 0xffffffffu) return 0;
  }
  return static_cast<std::uint32_t>(v);
}

// A Peer's address text as a socket address: dotted decimal, or IPv6 with an optional zone.
std::optional<Address> numericAddress(std::string_view ip, int port) {
  Address out;
  if (const auto v4 = parseIPv4(ip)) {
    auto* a = reinterpret_cast<sockaddr_in*>(&out.ss);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&a->sin_addr, v4->data(), v4->size());
    out.len = sizeof(sockaddr_in);
    return out;
  }
  // Without a '%', percent is npos and substr takes the whole text: "fe80::1%eth0" splits into
  // "fe80::1" and the zone "eth0".
  const size_t percent = ip.find('%');
  const auto v6 = parseIPv6(ip.substr(0, percent));
  if (!v6) return std::nullopt;
  auto* a = reinterpret_cast<sockaddr_in6*>(&out.ss);
  a->sin6_family = AF_INET6;
  a->sin6_port = htons(static_cast<std::uint16_t>(port));
  std::memcpy(&a->sin6_addr, v6->data(), v6->size());
  if (percent != std::string_view::npos) a->sin6_scope_id = zoneIndex(*v6, ip.substr(percent + 1));
  out.len = sizeof(sockaddr_in6);
  return out;
}

// addrs and lens are parallel: the address at index i is lens[i] bytes long. Every path that sets
// err leaves both empty.
struct Resolved {
  std::vector<sockaddr_storage> addrs;
  std::vector<socklen_t> lens;
  Failure err;
};

// getaddrinfo also reads the old inet_aton forms as IPv4 addresses (0177.0.0.2, 127.2,
// 0x7f.0.0.2), so 010.000.000.001 would reach 8.0.0.1. The program writes and reads addresses
// in dotted decimal only; a text in another numeric form is neither an address nor a name
// (no top-level domain is numeric).
bool isOtherIPv4Form(std::string_view host) {
  // A colon means IPv6, never one of these forms. The last dot-separated piece (the whole host
  // when there is no dot) decides: "127.2" and "0x7f" match, "nas.lan" and "0x" do not. Dotted
  // decimal would match too, but resolveBounded sends numeric hosts to the other branch first.
  if (host.find(':') != std::string_view::npos) return false;
  std::string_view last = host.substr(host.rfind('.') + 1);
  const bool hex = last.size() > 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
  if (hex) last.remove_prefix(2);
  return !last.empty() && std::all_of(last.begin(), last.end(), [hex](char c) {
    return (c >= '0' && c <= '9') || (hex && std::isxdigit(static_cast<unsigned char>(c)));
  });
}

Resolved resolveNow(const std::string& host, int port, bool numericOnly) {
  // Both rejections give the same "no such host" message as a failed lookup.
  if (numericOnly ? !isNumericIP(host) : isOtherIPv4Form(host)) {
    Resolved r;
    r.err = Error{"lookup " + host + ": no such host"};
    return r;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // SOCK_STREAM makes getaddrinfo list each address once, not once per socket type; the port is
  // passed as the service text, so every ai_addr already carries it.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(port);
  Resolved r;
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0 || !list) {
    r.err = Error{"lookup " + host + ": no such host"};
    return r;
  }
  // IPv4 first: the probes and the home networks they measure are IPv4.
  for (int pass = 0; pass < 2; ++pass)
    for (addrinfo* a = list; a; a = a->ai_next) {
      // Pass 0 takes only AF_INET entries, pass 1 all others, each in the resolver's order.
      if ((pass == 0) != (a->ai_family == AF_INET)) continue;
      sockaddr_storage ss{};
      std::memcpy(&ss, a->ai_addr, a->ai_addrlen);
      r.addrs.push_back(ss);
      r.lens.push_back(static_cast<socklen_t>(a->ai_addrlen));
    }
  freeaddrinfo(list);
  return r;
}

// The system resolver cannot be interrupted, so it runs on a worker that owns its inputs and
// its result slot; when the deadline wins, the worker is abandoned and finishes on its own.
Resolved resolveBounded(const Context& ctx, const std::string& host, int port,
                        Clock::time_point deadline) {
  // A numeric host is read with AI_NUMERICHOST, which does no lookup, so no worker is needed.
  if (isNumericIP(host)) return resolveNow(host, port, true);
  struct Slot {
    std::mutex mu;
    std::condition_variable cv;
    bool ready = false;
    Resolved result;
  };
  // The worker captures the shared slot and a copy of host, so both stay alive after this function
  // returns; the slot is freed when the last side lets go.
  auto slot = std::make_shared<Slot>();
  startDetached([slot, host, port] {
    Resolved r = resolveNow(host, port, false);
    std::lock_guard<std::mutex> g(slot->mu);
    slot->result = std::move(r);
    slot->ready = true;
    slot->cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(slot->mu);
  // If the wait ends without a result, the context's error is reported when it has one, otherwise
  // a timeout; the worker's late result lands in the slot and is dropped.
  if (!ctx.waitUntil(lock, slot->cv, deadline, [&] { return slot->ready; })) {
    Resolved r;
    r.err = ctx.err() ? ctx.err() : Error{"lookup " + host + ": i/o timeout"};
    return r;
  }
  return std::move(slot->result);
}

// A writable socket alone does not mean success: a failed connect also wakes the wait, and
// SO_ERROR holds the outcome. On every error return the local Socket closes itself.
Dialed connectOne(const Context& ctx, const sockaddr_storage& addr, socklen_t len,
                  Clock::time_point deadline) {
  Dialed d;
  Socket sock(fromNative(openSocket(addr.ss_family, SOCK_STREAM, IPPROTO_TCP)));
  if (!sock.valid() || !setNonBlocking(toNative(sock.native()))) {
    d.err = Error{errorText(lastError())};
    return d;
  }
  const NativeSock s = toNative(sock.native());
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
    const int e = lastError();
    if (e != kInProgress && e != kWouldBlock) {
      d.err = Error{errorText(e)};
      return d;
    }
    if (auto f = waitReady(ctx, s, true, deadline)) {
      d.err = f;
      return d;
    }
    int soerr = 0;
    socklen_t sl = sizeof soerr;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soerr), &sl);
    if (soerr != 0) {
      d.err = Error{errorText(soerr)};
      return d;
    }
  }
  // The socket leaves this function only when connected.
  d.socket = std::move(sock);
  return d;
}

}  // namespace

Socket& Socket::operator=(Socket&& o) noexcept {
  // Guards against self-move, which would close the socket and then take back an invalid one.
  if (this != &o) {
    close();
    s_ = o.release();
  }
  return *this;
}

void Socket::close() {
  if (valid()) closeNative(toNative(s_));
  // s_ is reset, so a second close or the destructor does nothing.
  s_ = kInvalid;
}

std::string joinHostPort(std::string_view host, int port) {
  std::string out;
  // Any colon counts as IPv6: ("fe80::1%eth0", 53) gives "[fe80::1%eth0]:53", ("nas.lan", 80)
  // gives "nas.lan:80".
  if (host.find(':') != std::string_view::npos) out = "[" + std::string(host) + "]";
  else out = std::string(host);
  return out + ":" + std::to_string(port);
}

bool isNumericIP(const std::string& host) {
  // IPv4 by our own reader: inet_pton's IPv4 form differs between C libraries (leading zeros).
  if (host.find(':') == std::string::npos) return parseIPv4(host).has_value();
  // inet_pton does not accept a "%zone", so "fe80::1%eth0" is not numeric here.
  ensureStarted();
  in6_addr a6;
  return inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

std::string hostNameOf(const std::string& ipv4) {
  ensureStarted();
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  if (inet_pton(AF_INET, ipv4.c_str(), &sa.sin_addr) != 1) return {};
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes the call fail when there is no name instead of returning the address as
  // text, so empty always means no name.
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&sa), sizeof sa, host, sizeof host, nullptr, 0,
                  NI_NAMEREQD) != 0)
    return {};
  return host;
}

Dialed tcpConnect(const Context& ctx, const std::string& host, int port, Clock::duration timeout) {
  ensureStarted();
  // One deadline covers resolution and every connect attempt, so the timeout bounds the whole
  // dial.
  const auto deadline = Clock::now() + timeout;
  const std::string label = "dial tcp " + joinHostPort(host, port);
  Dialed d;
  if (auto e = ctx.err()) {
    d.err = e->wrapped(label);
    return d;
  }
  Resolved r = resolveBounded(ctx, host, port, deadline);
  if (r.err) {
    d.err = r.err->wrapped(label);
    return d;
  }
  // After a failure the next address is tried unless the context ended or the deadline passed; the
  // error reported is the last address's, wrapped as in "dial tcp nas.lan:445: connection
  // refused".
  for (size_t i = 0; i < r.addrs.size(); ++i) {
    d = connectOne(ctx, r.addrs[i], r.lens[i], deadline);
    if (!d.err) return d;
    if (ctx.done() || Clock::now() >= deadline) break;
  }
  d.err = d.err->wrapped(label);
  return d;
}

Dialed udpConnect(const std::string& ip, int port, int receiveBytes) {
  ensureStarted();
  Dialed d;
  const std::string label = "dial udp " + joinHostPort(ip, port);
  // No lookup happens here: a text that is not numeric fails with "no such host".
  const auto addr = numericAddress(ip, port);
  if (!addr) {
    d.err = Error{"lookup " + ip + ": no such host"}.wrapped(label);
    return d;
  }
  Socket sock(fromNative(openSocket(addr->ss.ss_family, SOCK_DGRAM, IPPROTO_UDP)));
  // The steps stop at the first failure, so lastError holds that step's code; connecting a UDP
  // socket sends nothing and only fixes its peer.
  if (!sock.valid() || !setNonBlocking(toNative(sock.native())) ||
      ::connect(toNative(sock.native()), reinterpret_cast<const sockaddr*>(&addr->ss), addr->len) !=
          0) {
    d.err = Error{errorText(lastError())}.wrapped(label);
    return d;
  }
  // Asked after connect; a refusal or a smaller grant is not reported.
  setReceiveBuffer(toNative(sock.native()), receiveBytes);
  d.socket = std::move(sock);
  return d;
}

// Loops over partial sends; when the buffer is full it waits up to one slice for room and retries.
// There is no deadline or context: it returns only when every byte is sent or send fails.
Failure sendAll(const Socket& s, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(toNative(s.native()), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n < 0) {
      const int e = lastError();
      if (e == kWouldBlock) {
        waitSocket(toNative(s.native()), true, kSliceMs);
        continue;
      }
      return Error{"write: " + errorText(e)};
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

Received recvWithDeadline(const Context& ctx, const Socket& s, char* buf, size_t cap,
                          Clock::time_point deadline) {
  Received r;
  const NativeSock ns = toNative(s.native());
  for (;;) {
    if (auto f = waitReady(ctx, ns, false, deadline)) {
      r.err = Error{"read: " + f->message};
      return r;
    }
    // A return of 0 is passed on as size 0 with no error. A would-block after readiness loops back
    // to wait again.
    const auto n = ::recv(ns, buf, static_cast<int>(cap), 0);
    if (n >= 0) {
      r.size = static_cast<size_t>(n);
      return r;
    }
    const int e = lastError();
    if (e != kWouldBlock) {
      r.err = Error{"read: " + errorText(e)};
      return r;
    }
  }
}

Dialed udpBind(const std::string& ip, int port, int receiveBytes) {
  ensureStarted();
  Dialed d;
  const std::string label = "listen udp " + joinHostPort(ip, port);
  // Port 0 lets the system pick; localPort reads the port it chose.
  const auto a = numericAddress(ip, port);
  if (!a) {
    d.err = Error{"not a numeric address"}.wrapped(label);
    return d;
  }
  Socket sock(fromNative(openSocket(a->ss.ss_family, SOCK_DGRAM, IPPROTO_UDP)));
  if (!sock.valid() || !setNonBlocking(toNative(sock.native())) ||
      ::bind(toNative(sock.native()), reinterpret_cast<const sockaddr*>(&a->ss), a->len) != 0) {
    d.err = Error{errorText(lastError())}.wrapped(label);
    return d;
  }
  setReceiveBuffer(toNative(sock.native()), receiveBytes);
  d.socket = std::move(sock);
  return d;
}

int localPort(const Socket& s) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  if (getsockname(toNative(s.native()), reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  // Ports come back in host byte order; any other family gives 0.
  if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&a)->sin_port);
  if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&a)->sin6_port);
  return 0;
}

IOStatus sendTo(const Socket& s, const Peer& to, std::string_view bytes) {
  // The address is parsed on every call; a text that is not numeric gives Failed without sending.
  const auto a = numericAddress(to.ip, to.port);
  if (!a) return IOStatus::Failed;
  const auto n = ::sendto(toNative(s.native()), bytes.data(), static_cast<int>(bytes.size()), 0,
                          reinterpret_cast<const sockaddr*>(&a->ss), a->len);
  if (n >= 0) return IOStatus::Done;
  return lastError() == kWouldBlock ? IOStatus::WouldBlock : IOStatus::Failed;
}

Datagram recvFrom(const Socket& s, char* buf, size_t cap) {
  Datagram d;
  for (;;) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    auto n = ::recvfrom(toNative(s.native()), buf, static_cast<int>(cap), 0,
                        reinterpret_cast<sockaddr*>(&a), &len);
    if (n < 0) {
      const int e = lastError();
      // A report about an earlier datagram is skipped and the next one read, so it never reads as
      // a failure.
      if (e == kPeerUnreachable) continue;
      if (e == kWouldBlock) {
        d.status = IOStatus::WouldBlock;
        return d;
      }
      // Any other error leaves status Failed. A datagram cut to the buffer (Windows reports it as
      // an error but fills the buffer) counts as received, with size cap.
      if (e != kMessageCut) return d;
      n = static_cast<decltype(n)>(cap);
    }
    if (a.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&a);
      IPv4Octets b{};
      std::memcpy(b.data(), &in->sin_addr, b.size());
      d.from = Peer{dottedDecimal(b), ntohs(in->sin_port)};
    } else if (a.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&a);
      IPv6Bytes b{};
      std::memcpy(b.data(), &in6->sin6_addr, b.size());
      std::string ip = ipv6Text(b);
      if (in6->sin6_scope_id != 0) ip += "%" + std::to_string(in6->sin6_scope_id);
      d.from = Peer{std::move(ip), ntohs(in6->sin6_port)};
    } else {
      // A sender of another family is skipped and the next datagram read.
      continue;
    }
    d.status = IOStatus::Done;
    d.size = static_cast<size_t>(n);
    return d;
  }
}

IOStatus sendDatagram(const Socket& s, std::string_view bytes) {
  const auto n = ::send(toNative(s.native()), bytes.data(), static_cast<int>(bytes.size()), 0);
  if (n >= 0) return IOStatus::Done;
  const int e = lastError();
  if (e == kWouldBlock) return IOStatus::WouldBlock;
  // ECONNREFUSED, or WSAECONNRESET on Windows, becomes Refused.
  return peerRefused(e) ? IOStatus::Refused : IOStatus::Failed;
}

Datagram recvDatagram(const Socket& s, char* buf, size_t cap) {
  Datagram d;
  auto n = ::recv(toNative(s.native()), buf, static_cast<int>(cap), 0);
  if (n < 0) {
    const int e = lastError();
    // WouldBlock, then Refused, else the default Failed; only a cut datagram goes on to Done with
    // size cap.
    if (e == kWouldBlock) d.status = IOStatus::WouldBlock;
    if (peerRefused(e)) d.status = IOStatus::Refused;
    if (e != kMessageCut) return d;
    n = static_cast<decltype(n)>(cap);
  }
  d.status = IOStatus::Done;
  d.size = static_cast<size_t>(n);
  return d;
}

Readiness waitIO(const Context& ctx, const Socket& s, bool wantWrite, Clock::time_point deadline) {
  const Socket* one = &s;
  return waitIO(ctx, std::span<const Socket* const>(&one, 1), wantWrite, deadline);
}

Readiness waitIO(const Context& ctx, std::span<const Socket* const> sockets, bool wantWrite,
                 Clock::time_point deadline) {
  Readiness r;
  constexpr size_t kMaxSockets = 8;
  NativeSock native[kMaxSockets];
  // Only the first 8 sockets are watched. Reading is always asked for, writing only when
  // wantWrite.
  const size_t count = std::min(sockets.size(), kMaxSockets);
  for (size_t i = 0; i < count; ++i) native[i] = toNative(sockets[i]->native());
  while (!ctx.done() && Clock::now() < deadline) {
    const int got = waitAnyOf(native, count, true, wantWrite, std::max(1, sliceUntil(deadline)));
    if (got < 0) {
      r.err = Error{errorText(lastError())};
      return r;
    }
    r.readable = (got & kCanRead) != 0;
    r.writable = (got & kCanWrite) != 0;
    if (got != 0) return r;
  }
  // Reached on timeout or an ended context: both flags false and no err, so the caller tells the
  // cases apart by the clock or the context.
  return r;
}

}  // namespace pelloran::core
