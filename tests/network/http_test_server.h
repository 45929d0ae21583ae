// A small HTTP/1.1 server on 127.0.0.1 for the throughput tests, plain or (Linux) over TLS.
// Each connection carries one request and is closed after the answer.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pelloran::testing {

#ifdef _WIN32
using SockFd = SOCKET;
using SSL = void;  // no TLS server on Windows
using SSL_CTX = void;
inline int pollFds(pollfd* p, int n, int ms) {
  return WSAPoll(p, static_cast<ULONG>(n), ms);
}
inline void closeSock(SockFd s) {
  closesocket(s);
}
constexpr int kSendFlags = 0;
#else
using SockFd = int;
inline int pollFds(pollfd* p, int n, int ms) {
  return ::poll(p, static_cast<nfds_t>(n), ms);
}
inline void closeSock(SockFd s) {
  ::close(s);
}
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

struct HttpRequestSeen {
  std::string method, target;
  std::map<std::string, std::string> headers;  // keys lower-cased
  std::vector<std::string> headerOrder;        // keys lower-cased, as sent
  size_t bodyBytes = 0;
  bool expectSeen = false;  // the head carried "Expect: 100-continue"
};

// What readRequest does with "Expect: 100-continue": answer it, or refuse it at once with a final
// 417, so that a client waiting for the interim answer never sends its body.
enum class Continue { Answer, Refuse };

class ServerConn {
 public:
  ServerConn(SockFd fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~ServerConn() {
#ifndef _WIN32
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
#endif
    closeSock(fd_);
  }
  // Waits at most timeoutMs for data; <= 0 on close, error or time-out.
  long read(char* buf, size_t cap, int timeoutMs = 5000) {
#ifndef _WIN32
    if (ssl_ && SSL_pending(ssl_) > 0) return SSL_read(ssl_, buf, static_cast<int>(cap));
#endif
    pollfd p{fd_, POLLIN, 0};
    if (pollFds(&p, 1, timeoutMs) <= 0) return -1;
#ifndef _WIN32
    if (ssl_) return SSL_read(ssl_, buf, static_cast<int>(cap));
#endif
    return ::recv(fd_, buf, static_cast<int>(cap), 0);
  }
  // False when the peer went away before everything was written.
  bool write(std::string_view data) {
    while (!data.empty()) {
      const int piece = static_cast<int>(std::min<size_t>(data.size(), 1 << 20));
      long n = 0;
#ifndef _WIN32
      if (ssl_)
        n = SSL_write(ssl_, data.data(), piece);
      else
#endif
        n = ::send(fd_, data.data(), piece, kSendFlags);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // Reads and discards up to `count` bytes; returns how many came before a close or error.
  size_t discard(size_t count) {
    char buf[65536];
    size_t got = 0;
    while (got < count) {
      const long n = read(buf, std::min(sizeof buf, count - got));
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }
  // The close that follows sends a reset instead of an orderly end.
  void abortOnClose() {
    linger l{};
    l.l_onoff = 1;
    l.l_linger = 0;
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&l), sizeof l);
  }
  // Writes `count` filler bytes; false when the peer stopped reading them.
  bool writeFiller(size_t count) {
    static const std::string chunk(64 * 1024, 'x');
    while (count > 0) {
      const size_t n = std::min(count, chunk.size());
      if (!write(std::string_view(chunk).substr(0, n))) return false;
      count -= n;
    }
    return true;
  }

 private:
  SockFd fd_;
  SSL* ssl_;
};

// Reads the request head and, when told to, its body (meeting an Expect: 100-continue first as
// told).
inline bool readRequest(ServerConn& c, HttpRequestSeen& req, bool readBody,
                        Continue expect = Continue::Answer) {
  std::string head;
  char buf[65536];
  std::string rest;
  while (head.find("\r\n\r\n") == std::string::npos) {
    const long n = c.read(buf, sizeof buf);
    if (n <= 0) return false;
    head.append(buf, static_cast<size_t>(n));
  }
  const size_t end = head.find("\r\n\r\n");
  rest = head.substr(end + 4);
  head.resize(end);
  size_t pos = head.find("\r\n");
  const std::string line = head.substr(0, pos);
  const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  req.method = line.substr(0, sp1);
  req.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  while (pos != std::string::npos && pos < head.size()) {
    const size_t next = head.find("\r\n", pos + 2);
    const std::string h =
        head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
    const size_t colon = h.find(':');
    if (colon != std::string::npos) {
      std::string key = h.substr(0, colon);
      std::transform(key.begin(), key.end(), key.begin(), ::tolower);
      std::string value = h.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      req.headers[key] = value;
      req.headerOrder.push_back(key);
    }
    pos = next;
  }
  req.expectSeen = req.headers.count("expect") != 0;
  req.bodyBytes = rest.size();
  if (!readBody) return true;
  size_t want = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end())
    want = std::stoull(it->second);
  if (req.expectSeen && expect == Continue::Refuse) {
    c.write("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\n\r\n");
    return false;
  }
  if (req.expectSeen && expect == Continue::Answer && !c.write("HTTP/1.1 100 Continue\r\n\r\n"))
    return false;
  if (req.bodyBytes < want) req.bodyBytes += c.discard(want - req.bodyBytes);
  return req.bodyBytes >= want;
}

// Serves every connection with `handler` on its own thread until destroyed.
class HttpTestServer {
 public:
  using Handler = std::function<void(ServerConn&)>;

  // With certFile/keyFile set, speaks TLS.
  explicit HttpTestServer(Handler h, const std::string& certFile = {},
                          const std::string& keyFile = {})
      : handler_(std::move(h)) {
#ifdef _WIN32
    (void)certFile;
    (void)keyFile;
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
#else
    if (!certFile.empty()) {
      tls_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_chain_file(tls_, certFile.c_str());
      SSL_CTX_use_PrivateKey_file(tls_, keyFile.c_str(), SSL_FILETYPE_PEM);
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#endif
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;  // int on Windows
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~HttpTestServer() {
    stop_ = true;
    thread_.join();
    closeSock(fd_);
#ifdef _WIN32
    WSACleanup();
#else
    if (tls_) SSL_CTX_free(tls_);
#endif
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string base(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }
  // Ends stalls in handlers.
  bool stopping() const {
    return stop_;
  }

 private:
  void loop() {
    std::vector<std::thread> conns;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (pollFds(&p, 1, 20) <= 0) continue;
#ifdef _WIN32
      const SockFd c = ::accept(fd_, nullptr, nullptr);
      if (c == INVALID_SOCKET) continue;
#else
      const SockFd c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
#endif
      conns.emplace_back([this, c] { serve(c); });
    }
    for (auto& t : conns) t.join();
  }
  void serve(SockFd fd) {
    SSL* ssl = nullptr;
#ifndef _WIN32
    if (tls_) {
      ssl = SSL_new(tls_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        ::close(fd);
        return;
      }
    }
#endif
    ServerConn conn(fd, ssl);
    handler_(conn);
  }

  Handler handler_;
  SSL_CTX* tls_ = nullptr;
  SockFd fd_{};
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pelloran::testing
