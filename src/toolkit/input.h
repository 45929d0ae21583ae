// The window's input routed to the tree: the pointer (hover, press, drag, wheel) and the keyboard
// (focus order, keys for the focused widget, switching tabs, scrolling). The window feeds it from
// its platform's events; tests drive it the same way, without a window.
//
// Keys, in this order:
//   Ctrl+Tab / Ctrl+PageDown   the next tab of the first tab container (Ctrl+Shift+Tab /
//                              Ctrl+PageUp: the previous one), wrapping around
//   Tab / Shift+Tab            the next / previous focusable object in reading order
//   any other key              the focused object first (Space/Enter press a button, Left/Right
//                              move between tabs); then Up, Down, PageUp, PageDown, Home and End
//                              scroll the scroll view holding the focus, else the first one shown
#pragma once

#include <memory>
#include <vector>

#include "toolkit/object.h"

namespace tk {

class AppTabs;
class VScroll;

class Input {
 public:
  void setRoot(ObjectPtr root);

  // The pointer, in device-independent units within the window.
  void pointerMoved(Position p);
  void pointerLeft();
  void buttonPressed();
  void buttonReleased();
  void wheel(float dy);
  Position pointer() const { return pointer_; }
  ObjectPtr hovered() const { return hovered_.lock(); }

  // A key press or its repeat; returns true when something used it.
  bool keyPressed(Key k, Modifiers m);

  ObjectPtr focused() const;
  // Moves the focus (null clears it) and scrolls the object into view.
  void setFocus(const ObjectPtr& o);
  // The focusable objects shown now, in reading order (the focused one too, even when it can no
  // longer take the focus, such as a button disabled while focused).
  std::vector<ObjectPtr> focusChain() const;

 private:
  void updateHover();
  void moveFocus(int step);
  void dropHiddenFocus();
  std::shared_ptr<AppTabs> firstTabs() const;
  std::shared_ptr<VScroll> scrollTarget() const;

  ObjectPtr root_;
  std::weak_ptr<Object> hovered_, pressed_, focused_;
  Position pointer_;
  bool inside_ = false;
};

}  // namespace tk
