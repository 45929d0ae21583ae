// Cancellation and deadlines, shared across threads (modelled on Go's context).
//
// A Context is a cheap handle on shared state. It ends when it is cancelled, when its
// deadline passes, or when its parent ends. Deadlines are noticed lazily: done() compares
// against the clock, and every wait below is bounded by deadline(), so no timer thread exists.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/error.h"

namespace pelloran::core {

using Clock = std::chrono::steady_clock;

inline constexpr const char* kCanceled = "context canceled";
inline constexpr const char* kDeadlineExceeded = "context deadline exceeded";

namespace detail {
struct ContextState;
}

class Context {
 public:
  // A context that never ends.
  static Context background();

  bool done() const;
  // Absent while the context is live; "context canceled" or "context deadline exceeded" after.
  Failure err() const;
  std::optional<Clock::time_point> deadline() const;

  // Runs fn once when the context is cancelled (by its own cancel or a parent's), at once when it
  // already is. Not called for a deadline that merely passes: waiters bound themselves by
  // deadline(). Returns a handle for removeOnCancel; fn runs under the context's lock and must
  // not call back into this context.
  using CallbackId = std::uint64_t;
  CallbackId onCancel(std::function<void()> fn) const;
  // After this returns, the callback is not running and never will.
  void removeOnCancel(CallbackId id) const;

  // Waits on cv (with lock held on entry) until pred() holds or the context ends.
  // Returns pred() at the end, so false means the context ended first.
  template <class Pred>
  bool wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Pred pred) const;

  // Like wait, but also gives up at `until`.
  template <class Pred>
  bool waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                 Clock::time_point until, Pred pred) const;

 private:
  friend class CancelFunc;
  friend std::pair<Context, class CancelFunc> withDeadline(const Context&, Clock::time_point);
  friend std::pair<Context, class CancelFunc> withCancel(const Context&);
  explicit Context(std::shared_ptr<detail::ContextState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::ContextState> state_;
};

// Cancels its context when called or destroyed; calling it more than once is harmless.
class CancelFunc {
 public:
  CancelFunc() = default;
  CancelFunc(CancelFunc&&) noexcept = default;
  CancelFunc& operator=(CancelFunc&& other) noexcept;
  CancelFunc(const CancelFunc&) = delete;
  CancelFunc& operator=(const CancelFunc&) = delete;
  ~CancelFunc();
  void operator()() const;

 private:
  friend std::pair<Context, CancelFunc> withDeadline(const Context&, Clock::time_point);
  friend std::pair<Context, CancelFunc> withCancel(const Context&);
  explicit CancelFunc(std::shared_ptr<detail::ContextState> s) : state_(std::move(s)) {}
  std::shared_ptr<detail::ContextState> state_;
};

std::pair<Context, CancelFunc> withCancel(const Context& parent);
std::pair<Context, CancelFunc> withDeadline(const Context& parent, Clock::time_point deadline);
std::pair<Context, CancelFunc> withTimeout(const Context& parent, Clock::duration timeout);

// Sleeps for d or until ctx ends. True when the full time passed.
bool sleepFor(const Context& ctx, Clock::duration d);

// Time left before ctx's deadline (clamped at zero); nullopt when it has none.
std::optional<Clock::duration> remaining(const Context& ctx);

// ---- templates ----

template <class Pred>
bool Context::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                        Clock::time_point until, Pred pred) const {
  if (pred()) return true;
  std::mutex* m = lock.mutex();
  // The callback takes *m so a notify cannot slip between our check and our sleep; register it
  // without holding *m, since cancellation runs callbacks under the context's own lock.
  lock.unlock();
  const CallbackId id = onCancel([m, &cv] {
    { std::lock_guard<std::mutex> g(*m); }
    cv.notify_all();
  });
  lock.lock();
  if (auto d = deadline(); d && *d < until) until = *d;
  while (!pred() && !done() && Clock::now() < until) {
    if (until == Clock::time_point::max()) {
      cv.wait(lock);
    } else {
      cv.wait_until(lock, until);
    }
  }
  // The callback takes *m, so drop it while removing the callback to keep one lock order.
  lock.unlock();
  removeOnCancel(id);
  lock.lock();
  return pred();
}

template <class Pred>
bool Context::wait(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                   Pred pred) const {
  return waitUntil(lock, cv, Clock::time_point::max(), std::move(pred));
}

}  // namespace pelloran::core
