/*
 * Tests for cancellable contexts with deadlines. Cancelling a context ends it and every context
 * derived from it, but not its parent. A child's deadline is the earlier of its own and its
 * parent's. sleepFor and wait return false when the context ends first and true otherwise.
 * onCancel callbacks run exactly once, and the tests also cover removing a callback and
 * registering one after cancellation.
 */
#include "core/context.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pelloran::core {
namespace {

using namespace std::chrono_literals;

TEST(Context, BackgroundNeverEnds) {
  const Context bg = Context::background();
  EXPECT_FALSE(bg.done());
  EXPECT_FALSE(bg.err());
  EXPECT_FALSE(bg.deadline());
}

TEST(Context, CancelEndsChildrenButNotParent) {
  auto [parent, cancelParent] = withCancel(Context::background());
  // The one-hour timeout cannot fire during the test, so only cancelChild can end child and
  // grandchild.
  auto [child, cancelChild] = withTimeout(parent, 1h);
  auto [grandchild, cancelGrandchild] = withCancel(child);
  cancelChild();
  EXPECT_TRUE(child.done());
  EXPECT_TRUE(grandchild.done());
  EXPECT_FALSE(parent.done());
  // A context ended because an ancestor was cancelled reports kCanceled, not its own timeout.
  EXPECT_EQ(grandchild.err()->message, kCanceled);
}

TEST(Context, EarliestDeadlineAppliesAndReadsAsExceeded) {
  auto [outer, c1] = withTimeout(Context::background(), 30ms);
  auto [inner, c2] = withTimeout(outer, 1h);
  ASSERT_TRUE(inner.deadline());
  // The inner one-hour timeout gives way to the outer 30ms deadline.
  EXPECT_EQ(*inner.deadline(), *outer.deadline());
  // The outer deadline cuts the one-hour sleep short at about 30ms, so sleepFor returns false.
  EXPECT_FALSE(sleepFor(inner, 1h));
  EXPECT_TRUE(inner.done());
  EXPECT_EQ(inner.err()->message, kDeadlineExceeded);
}

TEST(Context, ChildOfEndedParentIsBornEnded) {
  auto [parent, cancel] = withCancel(Context::background());
  cancel();
  auto [child, c] = withTimeout(parent, 1h);
  EXPECT_TRUE(child.done());
}

TEST(Context, SleepReturnsEarlyOnCancelFromAnotherThread) {
  auto [ctx, cancel] = withCancel(Context::background());
  std::thread t([&cancel = cancel] {
    std::this_thread::sleep_for(20ms);
    cancel();
  });
  const auto start = Clock::now();
  EXPECT_FALSE(sleepFor(ctx, 10s));
  // Five seconds is well under the requested ten, so passing proves the cancel woke the sleeper.
  EXPECT_LT(Clock::now() - start, 5s);
  t.join();
}

TEST(Context, FullSleepReportsTrue) { EXPECT_TRUE(sleepFor(Context::background(), 1ms)); }

TEST(Context, WaitSeesConditionOrEnd) {
  std::mutex m;
  std::condition_variable cv;
  bool ready = false;
  auto [ctx, cancel] = withCancel(Context::background());
  std::thread t([&] {
    std::this_thread::sleep_for(10ms);
    std::lock_guard<std::mutex> g(m);
    ready = true;
    cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(ctx.wait(lock, cv, [&] { return ready; }));
  }
  t.join();
  cancel();
  std::unique_lock<std::mutex> lock(m);
  // The context is already cancelled, so wait returns false at once even though the predicate is
  // never true.
  EXPECT_FALSE(ctx.wait(lock, cv, [] { return false; }));
}

TEST(Context, CancelCallbacksRunOnceAndCanBeRemoved) {
  auto [ctx, cancel] = withCancel(Context::background());
  std::atomic<int> ran{0}, removed{0};
  ctx.onCancel([&] { ++ran; });
  const auto id = ctx.onCancel([&] { ++removed; });
  ctx.removeOnCancel(id);
  cancel();
  // A second cancel must not run the callbacks again.
  cancel();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(removed, 0);
  ctx.onCancel([&] { ++ran; });  // already cancelled: runs at once
  EXPECT_EQ(ran, 2);
}

TEST(Context, ManyWaitersAndCancellersStayConsistent) {
  auto [root, cancelRoot] = withCancel(Context::background());
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&root = root] {
      for (int j = 0; j < 50; ++j) {
        // Each child ends by its own 1ms timeout or by the root's cancel, so threads keep creating
        // children while the root is being cancelled.
        auto [c, cancel] = withTimeout(root, 1ms);
        sleepFor(c, 5ms);
      }
    });
  std::this_thread::sleep_for(5ms);
  cancelRoot();
  for (auto& t : threads) t.join();
  EXPECT_TRUE(root.done());
}

}  // namespace
}  // namespace pelloran::core
