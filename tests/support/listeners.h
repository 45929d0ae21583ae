// TCP listeners for tests that probe real sockets inside a sealed namespace.
#pragma once

#include <optional>
#include <string>

namespace pelloran::testing {

class Listener {
 public:
  // Accepts connections (the kernel completes them; nothing reads). Port 0 picks a free one.
  static Listener open(const std::string& ip, int port, int backlog = 64);
  // Never answers: its accept queue is full, so further SYNs are dropped unanswered.
  static Listener silent(const std::string& ip, int port = 0);
  // A port on 127.0.0.1 that nothing listens on (connects are refused).
  static int unusedPort();
  // Connect attempts the silent listeners of this network namespace have dropped so far: one per
  // connect, and one per resend of it (the first a second after the connect). Linux only: nullopt
  // elsewhere.
  static std::optional<long long> droppedConnects();

  Listener(Listener&& o) noexcept;
  Listener& operator=(Listener&&) = delete;
  ~Listener();
  int port() const { return port_; }

 private:
  Listener() = default;
  long long fd_ = -1, filler_ = -1;
  int port_ = 0;
};

}  // namespace pelloran::testing
