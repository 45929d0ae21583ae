// A small DNS responder on a UDP port, for tests and the accuracy bench: it answers after a fixed
// delay, or cuts the answer short, mislabels it, reports an error, or stays silent.
#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace pelloran::testing {

class DNSResponder {
 public:
  enum class Mode { Answer, TwoBytes, OneByte, Empty, WrongID, FirstID, ErrorRcode, Silent };

  DNSResponder(const std::string& ip, Mode mode,
               std::chrono::microseconds delay = std::chrono::microseconds{0}, int port = 53)
      : mode_(mode), delay_(delay) {
#ifdef _WIN32
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
#endif
    fd_ = static_cast<long long>(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<unsigned short>(port));
    inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
    if (::bind(native(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      const int code = lastError();
      closeFd();
      throw std::runtime_error("bind udp " + ip + ":" + std::to_string(port) + ": error " +
                               std::to_string(code));
    }
    thread_ = std::thread([this] { serve(); });
  }
  DNSResponder(const DNSResponder&) = delete;
  DNSResponder& operator=(const DNSResponder&) = delete;
  ~DNSResponder() {
    stop_ = true;
    thread_.join();
    closeFd();
  }

  // The question names received, in order, as dotted text without the trailing dot.
  std::vector<std::string> names() const {
    std::lock_guard<std::mutex> g(mu_);
    return names_;
  }
  // How long each answered query was held before its reply went out.
  std::vector<std::chrono::steady_clock::duration> holds() const {
    std::lock_guard<std::mutex> g(mu_);
    return holds_;
  }

 private:
#ifdef _WIN32
  SOCKET native() const {
    return static_cast<SOCKET>(fd_);
  }
  void closeFd() {
    closesocket(native());
  }
  static int lastError() {
    return WSAGetLastError();
  }
  static int waitReadable(SOCKET s, int ms) {
    WSAPOLLFD p{s, POLLRDNORM, 0};
    return WSAPoll(&p, 1, ms);
  }
#else
  int native() const {
    return static_cast<int>(fd_);
  }
  void closeFd() {
    ::close(native());
  }
  static int lastError() {
    return errno;
  }
  static int waitReadable(int s, int ms) {
    pollfd p{s, POLLIN, 0};
    return ::poll(&p, 1, ms);
  }
#endif

  static std::string questionName(const char* msg, size_t n) {
    std::string out;
    size_t i = 12;
    while (i < n && msg[i] != 0) {
      const auto len = static_cast<unsigned char>(msg[i]);
      if (!out.empty()) out += '.';
      out.append(msg + i + 1, std::min<size_t>(len, n - i - 1));
      i += 1 + len;
    }
    return out;
  }

  void serve() {
    char buf[512];
    while (!stop_) {
      if (waitReadable(native(), 20) <= 0) continue;
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      const auto n =
          ::recvfrom(native(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      const auto arrived = std::chrono::steady_clock::now();
      if (n < 12) continue;
      {
        std::lock_guard<std::mutex> g(mu_);
        names_.push_back(questionName(buf, static_cast<size_t>(n)));
      }
      if (mode_ == Mode::Silent) continue;
      std::this_thread::sleep_until(arrived + delay_);
      const auto held = std::chrono::steady_clock::now() - arrived;
      std::string reply(buf, static_cast<size_t>(n));
      reply[2] = static_cast<char>(0x81);                                     // QR, RD
      reply[3] = static_cast<char>(mode_ == Mode::ErrorRcode ? 0x82 : 0x80);  // RA, SERVFAIL
      if (mode_ == Mode::TwoBytes) reply.resize(2);
      if (mode_ == Mode::OneByte) reply.resize(1);
      if (mode_ == Mode::Empty) reply.clear();
      if (mode_ == Mode::FirstID) {
        if (firstID_.empty()) firstID_ = reply.substr(0, 2);
        reply.replace(0, 2, firstID_);
      }
      if (mode_ == Mode::WrongID) reply[1] = static_cast<char>(reply[1] ^ 0x01);
      {
        // Recorded before the reply leaves: the client may read it as soon as its answer arrives.
        std::lock_guard<std::mutex> g(mu_);
        holds_.push_back(held);
      }
      ::sendto(native(), reply.data(), static_cast<int>(reply.size()), 0,
               reinterpret_cast<sockaddr*>(&from), fromLen);
    }
  }

  Mode mode_;
  std::chrono::microseconds delay_;
  std::string firstID_;
  long long fd_ = -1;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<std::string> names_;
  std::vector<std::chrono::steady_clock::duration> holds_;
  std::thread thread_;
};

}  // namespace pelloran::testing
