#include "toolkit/main_queue.h"

#include <deque>
#include <mutex>

#include "toolkit/object.h"

namespace tk {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool closed = false;
  bool redraw = true;
  void (*wake)() = nullptr;
};

// Never destroyed: workers may post while the process ends, after static destructors would run.
MainQueue& queue() {
  static MainQueue* q = new MainQueue();
  return *q;
}

}  // namespace

void runOnMain(std::function<void()> fn) {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  if (q.closed || !fn) return;
  q.tasks.push_back(std::move(fn));
  if (q.wake) q.wake();
}

void requestRedraw() {
  detail::postRedraw();
}

namespace detail {

int drainMainQueue() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue().mutex);
    batch.swap(queue().tasks);
  }
  int ran = 0;
  while (!batch.empty()) {
    {
      // The window may close inside a function: drop the rest of the batch then.
      std::lock_guard lock(queue().mutex);
      if (queue().closed) return ran;
    }
    auto fn = std::move(batch.front());
    batch.pop_front();
    fn();
    ++ran;
  }
  return ran;
}

void setWakeHook(void (*wake)()) {
  std::lock_guard lock(queue().mutex);
  queue().wake = wake;
}

void closeMainQueue() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(queue().mutex);
    queue().closed = true;
    dropped.swap(queue().tasks);
  }
  // Destroyed outside the lock: a captured object's destructor may post again.
}

void reopenMainQueue() {
  std::lock_guard lock(queue().mutex);
  queue().closed = false;
}

bool takeRedrawRequest() {
  std::lock_guard lock(queue().mutex);
  bool r = queue().redraw;
  queue().redraw = false;
  return r;
}

void postRedraw() {
  auto& q = queue();
  std::lock_guard lock(q.mutex);
  if (q.redraw) return;
  q.redraw = true;
  if (q.wake) q.wake();
}

}  // namespace detail
}  // namespace tk
