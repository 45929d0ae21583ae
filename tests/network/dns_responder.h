// A small DNS responder on a UDP port, for tests and the accuracy bench: it answers after a fixed
// delay, or cuts the answer short, mislabels it, answers another question, reports an error, or
// stays silent.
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
  enum class Mode {
    Answer,     // the question echoed back as a response with NOERROR and no records
    MixedCase,  // the same, the name's letters in upper case (0x20 mixing)
    NXDomain,   // response codes other than NOERROR
    ServFail,
    Refused,
    TwoBytes,  // the answer cut to its first bytes, or to nothing
    OneByte,
    Empty,
    Echo,               // the query sent back as it came, QR clear
    WrongID,            // the answer under another ID
    WrongIDThenAnswer,  // a mislabelled answer first, then the right one
    OtherName,          // a response to a question for another name
    OtherType,          // ... or for another type (AAAA)
    FirstID,            // every answer under the first ID ever seen
    Silent,
  };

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
      const std::string query(buf, static_cast<size_t>(n));
      std::string reply = query;
      reply[2] = static_cast<char>(0x81);            // QR, RD
      reply[3] = static_cast<char>(0x80 | rcode());  // RA
      if (mode_ == Mode::TwoBytes) reply.resize(2);
      if (mode_ == Mode::OneByte) reply.resize(1);
      if (mode_ == Mode::Empty) reply.clear();
      if (mode_ == Mode::Echo) reply = query;
      if (mode_ == Mode::MixedCase) {
        for (size_t i = 12; i + 4 < reply.size(); ++i)
          if (reply[i] >= 'a' && reply[i] <= 'z') reply[i] = static_cast<char>(reply[i] - 32);
      }
      if (mode_ == Mode::OtherName && reply.size() > 13)
        reply[13] = static_cast<char>(reply[13] ^ 1);
      if (mode_ == Mode::OtherType) reply[reply.size() - 3] = 28;  // QTYPE AAAA
      if (mode_ == Mode::FirstID) {
        if (firstID_.empty()) firstID_ = reply.substr(0, 2);
        reply.replace(0, 2, firstID_);
      }
      std::string mislabelled = reply;
      if (!mislabelled.empty()) mislabelled[1] = static_cast<char>(mislabelled[1] ^ 0x01);
      if (mode_ == Mode::WrongID) reply = mislabelled;
      {
        // Recorded before the reply leaves: the client may read it as soon as its answer arrives.
        std::lock_guard<std::mutex> g(mu_);
        holds_.push_back(held);
      }
      if (mode_ == Mode::WrongIDThenAnswer) send(mislabelled, from, fromLen);
      send(reply, from, fromLen);
    }
  }

  int rcode() const {
    switch (mode_) {
      case Mode::NXDomain:
        return 3;
      case Mode::ServFail:
        return 2;
      case Mode::Refused:
        return 5;
      default:
        return 0;
    }
  }

  void send(const std::string& reply, const sockaddr_in& to, socklen_t toLen) {
    ::sendto(native(), reply.data(), static_cast<int>(reply.size()), 0,
             reinterpret_cast<const sockaddr*>(&to), toLen);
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
