// Bounds on elapsed time, for the few tests whose behaviour is a budget ("gives up at its
// deadline rather than hanging"). Every other test asserts what happened and in what order.
#pragma once

#include <algorithm>
#include <chrono>

namespace pelloran::testing {

using Duration = std::chrono::steady_clock::duration;

// The longest a test lets a wait bounded by `budget` run before calling it a hang. A loaded
// two-core machine under sanitizers stretches a wait severalfold and can stall a thread for
// seconds, so the bound is several times the budget and never less than three seconds over it.
// It is meant against a fault that waits far longer: a kernel or resolver time-out, or forever.
constexpr Duration hangBound(Duration budget) {
  return std::max<Duration>(4 * budget, budget + std::chrono::seconds(3));
}

}  // namespace pelloran::testing
