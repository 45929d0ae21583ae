// A bounded FIFO between threads. Senders that were promised capacity never block, so a worker
// abandoned by its receiver still finishes; the channel lives as long as any side holds it.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "core/context.h"

namespace pelloran::core {

template <class T>
class Channel {
 public:
  explicit Channel(size_t capacity) : capacity_(capacity) {}

  // False when full: the value is dropped rather than waiting for a receiver.
  bool trySend(T v) {
    {
      std::lock_guard<std::mutex> g(mu_);
      if (q_.size() >= capacity_) return false;
      q_.push_back(std::move(v));
    }
    cv_.notify_one();
    return true;
  }

  // Waits for a value until the context ends.
  std::optional<T> receive(const Context& ctx) { return receiveUntil(ctx, Clock::time_point::max()); }

  // Waits for a value until the context ends or `until` passes.
  std::optional<T> receiveUntil(const Context& ctx, Clock::time_point until) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!ctx.waitUntil(lock, cv_, until, [&] { return !q_.empty(); })) return std::nullopt;
    T v = std::move(q_.front());
    q_.pop_front();
    return v;
  }

 private:
  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<T> q_;
};

template <class T>
std::shared_ptr<Channel<T>> makeChannel(size_t capacity) {
  return std::make_shared<Channel<T>>(capacity);
}

}  // namespace pelloran::core
