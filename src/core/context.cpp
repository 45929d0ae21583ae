/*
 * Gives cancellation and deadlines through shared ContextState objects that form a tree.
 * withDeadline makes a child state that takes the earlier of its own and its parent's deadline,
 * and registers it in the parent as a weak link. A child of an already cancelled parent starts out
 * cancelled instead. CancelFunc holds the child and cancels it when called or destroyed; cancel
 * runs the registered callbacks, then cascades to every live child. done and err read the clock
 * lazily, so a passed deadline is never pushed to callbacks.
 */
#include "core/context.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace pelloran::core {
namespace detail {

struct ContextState {
  std::optional<Clock::time_point> deadline;

  mutable std::mutex mu;
  std::condition_variable cv;
  std::atomic<bool> cancelled{false};  // written under mu, read without it
  // Weak links, so a parent never keeps a finished child alive; expired ones are pruned in
  // withDeadline.
  std::vector<std::weak_ptr<ContextState>> children;
  std::vector<std::pair<Context::CallbackId, std::function<void()>>> callbacks;
  // Starts at 1 because onCancel returns 0 to mean the callback already ran, and removeOnCancel
  // ignores 0.
  Context::CallbackId nextId = 1;

  // Parent before child: cancellation walks down the tree holding each lock in turn.
  void cancel() {
    std::vector<std::shared_ptr<ContextState>> kids;
    {
      std::lock_guard<std::mutex> g(mu);
      // A second cancel returns here, so callbacks run at most once.
      if (cancelled) return;
      cancelled = true;
      for (auto& cb : callbacks) cb.second();
      callbacks.clear();
      for (auto& w : children)
        if (auto k = w.lock()) kids.push_back(std::move(k));
      children.clear();
      cv.notify_all();
    }
    // Children are cancelled only after this lock is released, so no two context locks are ever
    // held together.
    for (auto& k : kids) k->cancel();
  }

  bool isCancelled() const { return cancelled.load(); }
};

}  // namespace detail

using detail::ContextState;

Context Context::background() {
  // No CancelFunc ever holds this shared root and it has no deadline, so it never ends.
  static const auto root = std::make_shared<ContextState>();
  return Context(root);
}

bool Context::done() const {
  if (state_->deadline && Clock::now() >= *state_->deadline) return true;
  return state_->isCancelled();
}

Failure Context::err() const {
  // Cancellation that came first wins; a passed deadline reads as exceeded.
  if (state_->isCancelled()) return Error{kCanceled};
  if (state_->deadline && Clock::now() >= *state_->deadline) return Error{kDeadlineExceeded};
  return std::nullopt;
}

std::optional<Clock::time_point> Context::deadline() const { return state_->deadline; }

Context::CallbackId Context::onCancel(std::function<void()> fn) const {
  std::lock_guard<std::mutex> g(state_->mu);
  if (state_->cancelled) {
    fn();
    return 0;
  }
  const CallbackId id = state_->nextId++;
  state_->callbacks.emplace_back(id, std::move(fn));
  return id;
}

void Context::removeOnCancel(CallbackId id) const {
  if (id == 0) return;
  std::lock_guard<std::mutex> g(state_->mu);
  auto& cbs = state_->callbacks;
  cbs.erase(std::remove_if(cbs.begin(), cbs.end(), [id](auto& c) { return c.first == id; }),
            cbs.end());
}

CancelFunc& CancelFunc::operator=(CancelFunc&& other) noexcept {
  if (this != &other) {
    (*this)();
    state_ = std::move(other.state_);
  }
  return *this;
}

CancelFunc::~CancelFunc() { (*this)(); }

void CancelFunc::operator()() const {
  if (state_) state_->cancel();
}

std::pair<Context, CancelFunc> withDeadline(const Context& parent, Clock::time_point deadline) {
  auto child = std::make_shared<ContextState>();
  // The earliest deadline up the chain applies; none at all stays none.
  if (deadline != Clock::time_point::max()) child->deadline = deadline;
  // Example: parent ends at t+5s and t+10s is asked, so the child gets t+5s. withCancel passes
  // max, which leaves only the parent's deadline, if any.
  if (parent.state_->deadline && (!child->deadline || *parent.state_->deadline < deadline))
    child->deadline = parent.state_->deadline;
  {
    std::lock_guard<std::mutex> g(parent.state_->mu);
    if (parent.state_->cancelled) {
      // Born cancelled and never registered, since the parent will not cascade again.
      child->cancelled = true;
    } else {
      auto& kids = parent.state_->children;
      // Drop children that are gone so a long-lived parent does not grow without bound.
      kids.erase(std::remove_if(kids.begin(), kids.end(), [](auto& w) { return w.expired(); }),
                 kids.end());
      kids.push_back(child);
    }
  }
  return {Context(child), CancelFunc(child)};
}

std::pair<Context, CancelFunc> withCancel(const Context& parent) {
  return withDeadline(parent, Clock::time_point::max());
}

std::pair<Context, CancelFunc> withTimeout(const Context& parent, Clock::duration timeout) {
  return withDeadline(parent, Clock::now() + timeout);
}

bool sleepFor(const Context& ctx, Clock::duration d) {
  const auto until = Clock::now() + d;
  std::mutex m;
  std::condition_variable cv;
  std::unique_lock<std::mutex> lock(m);
  ctx.waitUntil(lock, cv, until, [] { return false; });
  // The predicate never holds, so this is true only when the full time passed and ctx has not
  // ended.
  return Clock::now() >= until && !ctx.done();
}

std::optional<Clock::duration> remaining(const Context& ctx) {
  auto d = ctx.deadline();
  // Max counts as no deadline.
  if (!d || *d == Clock::time_point::max()) return std::nullopt;
  return std::max(Clock::duration::zero(), *d - Clock::now());
}

}  // namespace pelloran::core
