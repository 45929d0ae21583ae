// tk: a small retained-mode GUI toolkit over Dear ImGui, GLFW 3.3 and OpenGL 2.1.
//
// Build a tree of objects once, change their properties later; the window lays the tree out and
// draws it whenever something changed. Only the event-loop thread touches objects; workers post
// with tk::runOnMain.
//
// Testing a tab without a display: everything but Window::showAndRun works without a window or
// GL context (text is measured with the embedded fonts on the CPU).
//   auto content = myTab(window);                // build the tree as main() would
//   ... let the fake workers post their results ...
//   tk::detail::drainMainQueue();                // run what they queued, as the loop would
//   window->setContent(content);
//   window->layoutFor({780, 660});               // or content->place({0, 0, w, h})
//   EXPECT_EQ(label->text(), "...");             // inspect properties and bounds()
//   button->tap();                               // what a click does
//   window->input().keyPressed(tk::Key::Tab, {});  // or drive the real input path
// A tk::Painter subclass that records calls shows what an object would draw (obj->paint(p)).
#pragma once

#include "toolkit/app.h"
#include "toolkit/canvas.h"
#include "toolkit/containers.h"
#include "toolkit/input.h"
#include "toolkit/main_queue.h"
#include "toolkit/object.h"
#include "toolkit/theme.h"
#include "toolkit/widgets.h"
