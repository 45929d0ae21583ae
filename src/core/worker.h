// Workers that nobody joins: look-ups and probes that may be abandoned at a deadline.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <system_error>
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

namespace pelloran::core {

// startDetached with a stack of `stackBytes` rather than the system's default (often 8 MiB):
// starting many small workers in a hurry costs markedly less. The thread is detached from its
// creation, so nothing races with its end.
template <class F>
void startDetached(F fn, std::size_t stackBytes) {
  using Job = std::unique_ptr<F>;
  auto job = std::make_unique<F>(std::move(fn));
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0)
    throw std::system_error(rc, std::generic_category(), "pthread_attr_init");
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        Job own(static_cast<F*>(arg));
        (*own)();
        return nullptr;
      },
      job.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_create");
  job.release();  // the thread owns it now
}

}  // namespace pelloran::core
