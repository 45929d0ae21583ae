// Workers that nobody joins: look-ups and probes that may be abandoned at a deadline.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace pelloran::core {

// Runs fn on a thread of its own that is never joined; fn must own everything it touches.
// Throws std::system_error, as std::thread does, when no thread can be started.
// The thread does not end before it has been detached: mingw's thread library can corrupt its
// bookkeeping when a thread exits while it is being detached.
template <class F>
void startDetached(F fn) {
  struct Gate {
    std::mutex mu;
    std::condition_variable cv;
    bool detached = false;
  };
  auto gate = std::make_shared<Gate>();
  std::thread worker([gate, fn = std::move(fn)]() mutable {
    fn();
    std::unique_lock<std::mutex> lock(gate->mu);
    gate->cv.wait(lock, [&] { return gate->detached; });
  });
  worker.detach();
  {
    std::lock_guard<std::mutex> g(gate->mu);
    gate->detached = true;
  }
  gate->cv.notify_all();
}

}  // namespace pelloran::core
