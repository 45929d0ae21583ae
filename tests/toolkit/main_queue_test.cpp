/*
 * Tests the main-thread function queue, where functions posted with runOnMain from any thread run
 * only when drainMainQueue is called. Each drain returns how many functions it ran. Before each
 * test the queue is reopened and then drained, and after each test it is reopened again. This way
 * a test that closes the queue, or leaves functions in it, doesn't affect the next test.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "toolkit/main_queue.h"

namespace {

class MainQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reopening comes first so that the drain after it empties a queue that an earlier test may
    // have closed.
    tk::detail::reopenMainQueue();
    tk::detail::drainMainQueue();
  }
  void TearDown() override { tk::detail::reopenMainQueue(); }
};

TEST_F(MainQueue, KeepsEachThreadsOrderAndLosesNothing) {
  constexpr int kThreads = 4, kEach = 1000;
  std::vector<std::vector<int>> seen(kThreads);  // only the draining thread writes
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([t, &seen] {
      // Each worker posts 0 to 999 in order; the checks below expect every thread's values to
      // arrive in that order, whatever the interleaving between threads.
      for (int i = 0; i < kEach; ++i) tk::runOnMain([t, i, &seen] { seen[t].push_back(i); });
    });
  // Counts the functions run over all drains; the loop below exits only after all 4000 have run,
  // which also means every post has happened.
  int ran = 0;
  // Drain while the workers post, as the loop would between frames.
  while (ran < kThreads * kEach) ran += tk::detail::drainMainQueue();
  // The join comes after draining, which is fine because the loop above can't finish until every
  // worker has posted everything.
  for (auto& w : workers) w.join();
  EXPECT_EQ(ran, kThreads * kEach);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST_F(MainQueue, FunctionsQueuedBeforeTheLoopRunWhenItStarts) {
  std::vector<int> order;
  tk::runOnMain([&] { order.push_back(1); });
  std::thread([&] { tk::runOnMain([&] { order.push_back(2); }); }).join();
  // One function came from this thread and one from another, and neither has run before the drain.
  EXPECT_TRUE(order.empty());  // nothing runs until the loop drains
  EXPECT_EQ(tk::detail::drainMainQueue(), 2);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(MainQueue, AFunctionQueuedWhileDrainingWaitsForTheNextRound) {
  std::vector<int> order;
  tk::runOnMain([&] {
    order.push_back(1);
    tk::runOnMain([&] { order.push_back(3); });
  });
  tk::runOnMain([&] { order.push_back(2); });
  // The function posted from inside the first one is not in this batch: this drain runs 1 and 2,
  // and the next drain runs only 3.
  EXPECT_EQ(tk::detail::drainMainQueue(), 2);
  EXPECT_EQ(tk::detail::drainMainQueue(), 1);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainQueue, ClosingDropsQueuedAndLaterFunctions) {
  bool ran = false;
  tk::runOnMain([&] { ran = true; });
  tk::detail::closeMainQueue();
  tk::runOnMain([&] { ran = true; });
  EXPECT_EQ(tk::detail::drainMainQueue(), 0);
  EXPECT_FALSE(ran);
}

TEST_F(MainQueue, ClosingInsideAFunctionDropsTheRestOfTheBatch) {
  int ran = 0;
  tk::runOnMain([&] {
    ++ran;
    // Closing inside the first function drops the second, which was already queued in the same
    // batch, so ran stays at 1.
    tk::detail::closeMainQueue();
  });
  tk::runOnMain([&] { ++ran; });
  tk::detail::drainMainQueue();
  EXPECT_EQ(ran, 1);
}

TEST_F(MainQueue, PostsWakeTheLoop) {
  // Static so that the hook, a lambda with no captures, can reach the counter.
  static std::atomic<int> wakes{0};
  wakes = 0;
  tk::detail::setWakeHook([] { ++wakes; });
  std::thread([] { tk::runOnMain([] {}); }).join();
  // The hook is cleared before checking, so later tests posting to the queue don't bump this
  // counter.
  tk::detail::setWakeHook(nullptr);
  EXPECT_EQ(wakes.load(), 1);
  // Runs the posted no-op so it doesn't stay in the queue.
  tk::detail::drainMainQueue();
}

}  // namespace
