// A small HTTP/1.1 server on 127.0.0.1 for the throughput tests, plain or over TLS. Each
// connection carries one request and is closed after the answer. Linux only.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace pelloran::testing {

struct HttpRequestSeen {
  std::string method, target;
  std::map<std::string, std::string> headers;  // keys lower-cased
  std::vector<std::string> headerOrder;       // keys lower-cased, as sent
  size_t bodyBytes = 0;
};

class ServerConn {
 public:
  ServerConn(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~ServerConn() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }
  // Waits at most timeoutMs for data; <= 0 on close, error or time-out.
  long read(char* buf, size_t cap, int timeoutMs = 5000) {
    if (!ssl_ || SSL_pending(ssl_) == 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) return -1;
    }
    if (ssl_) return SSL_read(ssl_, buf, static_cast<int>(cap));
    return ::recv(fd_, buf, cap, 0);
  }
  // False when the peer went away before everything was written.
  bool write(std::string_view data) {
    while (!data.empty()) {
      long n = ssl_ ? SSL_write(ssl_, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 20)))
                    : ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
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
  int fd_;
  SSL* ssl_;
};

// Reads the request head and, when told to, its body (answering an Expect: 100-continue first).
inline bool readRequest(ServerConn& c, HttpRequestSeen& req, bool readBody) {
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
    const std::string h = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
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
  if (!readBody) return true;
  size_t want = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end()) want = std::stoull(it->second);
  if (req.headers.count("expect") && !c.write("HTTP/1.1 100 Continue\r\n\r\n")) return false;
  req.bodyBytes = rest.size();
  while (req.bodyBytes < want) {
    const long n = c.read(buf, sizeof buf);
    if (n <= 0) return false;
    req.bodyBytes += static_cast<size_t>(n);
  }
  return true;
}

// Serves every connection with `handler` on its own thread until destroyed.
class HttpTestServer {
 public:
  using Handler = std::function<void(ServerConn&)>;

  // With certFile/keyFile set, speaks TLS.
  explicit HttpTestServer(Handler h, const std::string& certFile = {}, const std::string& keyFile = {})
      : handler_(std::move(h)) {
    if (!certFile.empty()) {
      tls_ = SSL_CTX_new(TLS_server_method());
      SSL_CTX_use_certificate_chain_file(tls_, certFile.c_str());
      SSL_CTX_use_PrivateKey_file(tls_, keyFile.c_str(), SSL_FILETYPE_PEM);
    }
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { loop(); });
  }
  ~HttpTestServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    if (tls_) SSL_CTX_free(tls_);
  }
  HttpTestServer(const HttpTestServer&) = delete;
  HttpTestServer& operator=(const HttpTestServer&) = delete;

  std::string base(const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }
  // Ends stalls in handlers.
  bool stopping() const { return stop_; }

 private:
  void loop() {
    std::vector<std::thread> conns;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      conns.emplace_back([this, c] { serve(c); });
    }
    for (auto& t : conns) t.join();
  }
  void serve(int fd) {
    SSL* ssl = nullptr;
    if (tls_) {
      ssl = SSL_new(tls_);
      SSL_set_fd(ssl, fd);
      if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        ::close(fd);
        return;
      }
    }
    ServerConn conn(fd, ssl);
    handler_(conn);
  }

  Handler handler_;
  SSL_CTX* tls_ = nullptr;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pelloran::testing
