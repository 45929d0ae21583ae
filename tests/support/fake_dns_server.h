// A DNS server for tests (on a free port of 127.0.0.1 unless told otherwise), built on core's
// sockets so it runs the same on Linux and under Wine. Each query goes to a handler that says
// what to send back: replies from the server's own socket, or from another port or another
// address (a spoofer's), at once or after a delay (a server that forwards the question).
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/context.h"
#include "core/dns_wire.h"
#include "core/net.h"

namespace pelloran::testing {

class FakeDNSServer {
 public:
  enum class From { Server, OtherPort, OtherAddress };
  struct Reply {
    std::string bytes;
    From from = From::Server;
    core::Clock::duration delay{};
    // When set: sent again and again, as fast as the socket takes it, while this says so (a
    // flood; the server does nothing else meanwhile).
    std::function<bool()> repeatWhile = nullptr;
  };
  using Handler = std::function<std::vector<Reply>(const std::string& query)>;

  // Listens on ip:port (port 0: a free one).
  explicit FakeDNSServer(Handler handler, std::string ip = "127.0.0.1", int port = 0)
      : handler_(std::move(handler)) {
    sockets_[0] = bound(ip, port);
    sockets_[1] = bound(ip, 0);
    sockets_[2] = bound("127.0.0.2", 0);
    port_ = core::localPort(sockets_[0]);
    auto [ctx, stop] = core::withCancel(core::Context::background());
    stop_ = std::move(stop);
    peer_ = {std::move(ip), port_};
    thread_ = std::thread([this, ctx = ctx] { serve(ctx); });
  }
  FakeDNSServer(const FakeDNSServer&) = delete;
  FakeDNSServer& operator=(const FakeDNSServer&) = delete;
  ~FakeDNSServer() {
    stop_();
    thread_.join();
  }

  core::Peer peer() const { return peer_; }
  // The question names received, in order, as dotted text ("1.0.0.10.in-addr.arpa.").
  std::vector<std::string> questions() const {
    std::lock_guard<std::mutex> g(mu_);
    return questions_;
  }
  // Waits until n questions have come, or `limit` has passed (a safety net only).
  bool waitForQuestions(size_t n, core::Clock::duration limit) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return questions_.size() >= n; });
  }

 private:
  static core::Socket bound(const std::string& ip, int port) {
    core::Dialed d = core::udpBind(ip, port, 8 << 20);
    if (d.err) throw std::runtime_error("fake DNS server: " + d.err->message);
    return std::move(d.socket);
  }

  struct Held {
    core::Clock::time_point due;
    core::Peer to;
    Reply reply;
  };

  void serve(const core::Context& ctx) {
    char buf[1024];
    std::vector<Held> held;
    while (!ctx.done()) {
      auto wake = core::Clock::now() + std::chrono::milliseconds(50);
      for (const Held& h : held) wake = std::min(wake, h.due);
      core::waitIO(ctx, sockets_[0], false, wake);
      for (;;) {
        const core::Datagram d = core::recvFrom(sockets_[0], buf, sizeof buf);
        if (d.status != core::IOStatus::Done) break;
        const std::string query(buf, d.size);
        size_t end = 0;
        {
          std::lock_guard<std::mutex> g(mu_);
          questions_.push_back(core::readDNSName(query, core::kDNSHeaderSize, end));
        }
        cv_.notify_all();
        for (Reply& r : handler_(query)) {
          if (r.delay > core::Clock::duration::zero())
            held.push_back({core::Clock::now() + r.delay, d.from, std::move(r)});
          else
            send(d.from, r);
        }
      }
      const auto now = core::Clock::now();
      for (auto it = held.begin(); it != held.end();) {
        if (it->due > now) {
          ++it;
          continue;
        }
        send(it->to, it->reply);
        it = held.erase(it);
      }
    }
  }

  void send(const core::Peer& to, const Reply& r) {
    const core::Socket& s = sockets_[static_cast<int>(r.from)];
    core::sendTo(s, to, r.bytes);
    while (r.repeatWhile && r.repeatWhile()) core::sendTo(s, to, r.bytes);
  }

  Handler handler_;
  core::Socket sockets_[3];  // by From
  int port_ = 0;
  core::Peer peer_;
  core::CancelFunc stop_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> questions_;
  std::thread thread_;
};

}  // namespace pelloran::testing
