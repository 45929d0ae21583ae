// The base of every canvas object, widget and container of the retained tree.
//
// Objects are built once (std::make_shared through their create functions) and later changed
// through setters. A setter that really changes what the object shows marks it changed and asks
// for a frame; the window draws one only when a changed object can be seen (it and every
// ancestor shown, on the selected tab), and drawing clears the marks. Only the event-loop thread
// touches objects. Layout is recomputed from the root on every frame: place() gives an object
// its rectangle and lays out its children, minSize() and heightForWidth() say what it needs.
// Those two are measured once and kept until something they depend on changes: a setter that
// changes the object's size calls resized(), which drops the kept sizes of the object and of
// every container holding it; showing or hiding an object, or changing a container's children,
// does the same; a new theme or font scale drops every kept size.
#pragma once

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/keys.h"
#include "toolkit/painter.h"

namespace tk {

class Object;
using ObjectPtr = std::shared_ptr<Object>;

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Size minSize() const;
  // The height the object needs at the given width; only wrapping content differs from
  // minSize().height.
  float heightForWidth(float width) const;

  void show();
  void hide();
  bool visible() const { return visible_; }
  // Asks the window to bring the object up to date on screen. Setters do it themselves; an
  // object already drawn as it is costs no frame.
  void refresh();
  // True when something that would be drawn differs from the last frame: the object changed or
  // was shown or hidden since it was last drawn, or a shown descendant did.
  bool changedInView() const;

  // The rectangle given by the last layout, absolute within the window.
  Rect bounds() const { return bounds_; }
  Size size() const { return {bounds_.width, bounds_.height}; }
  void place(Rect r);

  // May hold null entries for absent parts.
  virtual const std::vector<ObjectPtr>& children() const;
  // Draws the object and then its visible children, and clears their changed marks. Tells the
  // painter where the drawing differs from the last frame (Painter::changedArea).
  void paint(Painter& p) const;

  // Input. hitTest returns the front-most visible object under p that wants the pointer.
  Object* hitTest(Position p);
  virtual bool wantsPointer() const { return false; }
  virtual void mouseDown(Position) {}
  virtual void mouseUp(Position, bool inside) { (void)inside; }
  virtual void hoverChanged(bool) {}
  virtual void mouseMoved(Position) {}
  // The pointer moved while the button pressed on this object is held (anywhere in the window).
  virtual void mouseDragged(Position) {}

  // Keyboard focus, moved by the window's Input (Tab order). A focusable object draws a ring in
  // the theme's "focus" colour while it holds the focus.
  virtual bool focusable() const { return false; }
  bool focused() const { return focused_; }
  void setFocused(bool on);
  // A key pressed while this object has the focus; returns true when it used the key.
  virtual bool keyDown(Key, Modifiers) { return false; }
  // Offers a wheel movement to the front-most object under p, then to the ones behind and
  // around it; returns true once one used it.
  bool wheel(Position p, float dy);

 protected:
  // Marks the object changed and asks for a frame; setters call it on a real change only.
  void changed();
  // As changed(), for a change that can alter the object's size: drops the kept measurements of
  // the object and of every container holding it.
  void resized();
  // Sets a property and marks the object changed when the value differs.
  template <class T, class U>
  void update(T& field, U&& value) {
    if (field == value) return;
    field = std::forward<U>(value);
    changed();
  }
  // The same for a property the object's size depends on.
  template <class T, class U>
  void updateSize(T& field, U&& value) {
    if (field == value) return;
    field = std::forward<U>(value);
    resized();
  }
  // Containers: the child's size changes reach this object's kept measurements. An object is in
  // one container at a time; disown() undoes adopt() for a child taken out.
  void adopt(const ObjectPtr& child);
  void disown(const ObjectPtr& child);
  // What minSize() and heightForWidth() return, measured afresh; the default height is the
  // minimum height.
  virtual Size measureMinSize() const = 0;
  virtual float measureHeightForWidth(float width) const;
  // The children drawn, hit and checked for changes: all of them unless the container lays out
  // only those in view (VBox::setOnlyRowsInView).
  virtual std::span<const ObjectPtr> childrenInView() const { return children(); }
  // Sets the rectangle without laying out what is inside (a row outside the view).
  static void moveOnly(Object& o, Rect r) { o.bounds_ = r; }

  // Returns true when the object used the wheel (scroll containers).
  virtual bool scrolled(Position, float dy) {
    (void)dy;
    return false;
  }
  // Places the children within bounds_ (containers).
  virtual void layout() {}
  virtual void draw(Painter&) const {}
  // Drawn after the children, outside any clip of this object's (scroll bars).
  virtual void drawOver(Painter&) const {}
  // Scroll containers clip their children.
  virtual bool clipsChildren() const { return false; }
  // True where the object takes the pointer ahead of its children (a scroll bar drawn over
  // the content).
  virtual bool overlayAt(Position) const { return false; }

 private:
  // Drops the kept measurements here and up the chain of containers.
  void dropMeasures();
  bool measuresKept() const;

  Rect bounds_;
  std::weak_ptr<Object> parent_;
  // Kept measurements, valid while epoch matches the global one (a new theme or font scale).
  mutable Size keptMin_;
  mutable float keptWidth_ = 0, keptHeight_ = 0;
  mutable unsigned minEpoch_ = 0, hfwEpoch_ = 0;  // 0: not measured
  bool visible_ = true;
  bool focused_ = false;
  // What the last frame drew of this object: stale until it is first drawn.
  mutable bool changed_ = true;
  mutable bool drawnVisible_ = false;
  mutable Rect drawnBounds_;
  mutable Rect drawnExtent_;  // what it and its children covered on screen
};

// The ring around a focused widget: outside its rectangle, clear of the widget's own fill (a
// "primary" button is the same colour as the ring).
void drawFocusRing(Painter& p, Rect around);

// Asks for a redraw of the window, from the event-loop thread or any other thread.
void requestRedraw();

namespace detail {
// Drops every kept measurement: the theme or the fonts' scale changed.
void remeasureAll();
// Changes whenever remeasureAll() is called; never 0, which marks "not measured".
unsigned measureEpoch();
}  // namespace detail

}  // namespace tk
