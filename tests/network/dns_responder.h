// A small DNS responder on a UDP port, for tests and the accuracy bench: it answers after a fixed
// delay, or cuts the answer short, mislabels it, answers another question, reports an error, or
// stays silent. The serving is the tests' fake DNS server's; this only says what it sends.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_dns_server.h"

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
      : mode_(mode),
        delay_(delay),
        server_([this](const std::string& query) { return replies(query); }, ip, port) {}
  DNSResponder(const DNSResponder&) = delete;
  DNSResponder& operator=(const DNSResponder&) = delete;

  // The question names received, in order, as dotted text without the trailing dot.
  std::vector<std::string> names() const {
    std::vector<std::string> out = server_.questions();
    for (std::string& n : out)
      if (!n.empty() && n.back() == '.') n.pop_back();
    return out;
  }
  // How long each answered query was held before its reply went out.
  std::vector<std::chrono::steady_clock::duration> holds() const {
    std::lock_guard<std::mutex> g(mu_);
    return holds_;
  }

 private:
  using Reply = FakeDNSServer::Reply;

  // On the server's thread, once for each query.
  std::vector<Reply> replies(const std::string& query) {
    const auto arrived = std::chrono::steady_clock::now();
    if (mode_ == Mode::Silent || query.size() < 12) return {};
    std::this_thread::sleep_until(arrived + delay_);
    const auto held = std::chrono::steady_clock::now() - arrived;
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
    if (mode_ == Mode::WrongIDThenAnswer) return {{mislabelled}, {reply}};
    return {{reply}};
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

  const Mode mode_;
  const std::chrono::microseconds delay_;
  std::string firstID_;  // the server's thread only
  mutable std::mutex mu_;
  std::vector<std::chrono::steady_clock::duration> holds_;
  // Last: it serves until it is destroyed, first of all members.
  FakeDNSServer server_;
};

}  // namespace pelloran::testing
