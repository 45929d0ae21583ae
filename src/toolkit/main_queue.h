// tk::runOnMain: the one way a worker reaches the interface.
#pragma once

#include <functional>

namespace tk {

// Queues fn to run on the event-loop thread and returns at once. Any thread may call it. The
// queue is unbounded and first-in first-out; functions run one at a time between frames.
// Functions queued before the loop starts run when it starts; once the window has closed, queued
// and newly posted functions are dropped.
void runOnMain(std::function<void()> fn);

namespace detail {
// The event loop's side of the queue.
// Runs every function queued so far (not those they queue themselves); returns how many ran.
int drainMainQueue();
// Called (under the queue's lock) after each post and redraw request; the loop installs
// glfwPostEmptyEvent here while the display connection is open, and clears it before closing.
void setWakeHook(void (*wake)());
// Drops what is queued and every later post.
void closeMainQueue();
// Reopens the queue (tests only).
void reopenMainQueue();
// True when a redraw was requested since the last call.
bool takeRedrawRequest();
void postRedraw();
}  // namespace detail

}  // namespace tk
