// Containers and their layouts. Every gap is the installed theme's "padding" size (6 in the
// application's theme), looked up at layout time:
//   Padded  insets its one child by the padding on every side.
//   Border  gives top and bottom their minimum heights across the full width, left and right
//           their minimum widths between them, and the centre the rest; one padding between
//           regions that are present and visible.
//   Stack   draws its children over one another in the same area, the first at the back; it is
//           as large as its largest child.
//   Center  puts its child at its minimum size in the middle.
//   VBox    stacks visible children top to bottom at their heights for the box's width, full
//           width, one padding between neighbours; Spacers share the spare height.
//   HBox    the same left to right at minimum widths and full height; Spacers share the width.
//           A Spacer is the spare room, not a neighbour: it takes no padding of its own, so at
//           the minimum size it is empty and its neighbours stand one padding apart.
//   Form    two columns: captions as wide as the widest caption, values beside them.
//   VScroll scrolls its content vertically only; its own minimum is what setMinSize gives
//           (at least 32 high, room for its bar) widened to the content's minimum width.
//   AppTabs a tab bar at the top, the selected tab's content below it; the first tab starts
//           selected.
// Hidden children take no room and get no padding.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/object.h"

namespace tk {

class Padded : public Object {
 public:
  static std::shared_ptr<Padded> create(ObjectPtr child);
  const std::vector<ObjectPtr>& children() const override { return kids_; }

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void layout() override;

 private:
  ObjectPtr child_;
  std::vector<ObjectPtr> kids_;  // {child_}
};

class Border : public Object {
 public:
  // Any region may be null.
  static std::shared_ptr<Border> create(ObjectPtr top, ObjectPtr bottom, ObjectPtr left,
                                        ObjectPtr right, ObjectPtr center);
  // The regions present: centre, top, bottom, left, right.
  const std::vector<ObjectPtr>& children() const override { return kids_; }

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void layout() override;

 private:
  float middleHeight(float width) const;
  ObjectPtr top_, bottom_, left_, right_, center_;
  std::vector<ObjectPtr> kids_;
};

class Stack : public Object {
 public:
  static std::shared_ptr<Stack> create(std::vector<ObjectPtr> children);
  const std::vector<ObjectPtr>& children() const override { return children_; }
  void add(ObjectPtr child);

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void layout() override;

 private:
  std::vector<ObjectPtr> children_;
};

class Center : public Object {
 public:
  static std::shared_ptr<Center> create(ObjectPtr child);
  const std::vector<ObjectPtr>& children() const override { return kids_; }

 protected:
  Size measureMinSize() const override;
  void layout() override;

 private:
  ObjectPtr child_;
  std::vector<ObjectPtr> kids_;  // {child_}
};

// VBox and HBox; children can be changed after creation (lists that grow and shrink).
class Box : public Object {
 public:
  const std::vector<ObjectPtr>& children() const override { return children_; }
  void add(ObjectPtr child);
  void remove(const ObjectPtr& child);
  void removeAll();
  void setChildren(std::vector<ObjectPtr> children);

 protected:
  // Along the box's axis: the size each visible child takes (a Spacer its share of the spare
  // room), and the gap after it.
  struct Slot {
    Object* child;
    bool spacer;
    float length, gap;
  };
  std::vector<Slot> slots(bool vertical, float room, float width) const;
  Size measureAlong(bool vertical) const;
  std::vector<ObjectPtr> children_;
};

class VBox : public Box {
 public:
  static std::shared_ptr<VBox> create(std::vector<ObjectPtr> children = {});
  // For a long list of rows in a scroll view: only the rows within the view are laid out,
  // drawn and hit; the others keep their own rectangle but not their insides until they scroll
  // into view. Only for rows that hold nothing focusable and never change after they are added.
  void setOnlyRowsInView(bool on);

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void layout() override;
  std::span<const ObjectPtr> childrenInView() const override;

 private:
  bool onlyInView_ = false;
  size_t firstInView_ = 0, endInView_ = 0;  // children_[first, end) laid out by the last layout
};

class HBox : public Box {
 public:
  static std::shared_ptr<HBox> create(std::vector<ObjectPtr> children = {});

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void layout() override;
};

class Form : public Object {
 public:
  static std::shared_ptr<Form> create();
  void append(ObjectPtr caption, ObjectPtr value);
  // Caption and value of each row, in order.
  const std::vector<ObjectPtr>& children() const override { return cells_; }

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void layout() override;

 private:
  float captionWidth() const;
  std::vector<std::pair<ObjectPtr, ObjectPtr>> rows_;
  std::vector<ObjectPtr> cells_;
};

// The scroll bar lies over the content's right edge: a thin handle ("scrollBarSmall") that widens
// to "scrollBar" while the pointer is over it or drags it. Dragging the handle scrolls; a press
// on the track beside it moves one page towards the press.
class VScroll : public Object {
 public:
  static std::shared_ptr<VScroll> create(ObjectPtr content);
  void setMinSize(Size s);
  float offset() const { return offset_; }
  void scrollTo(float offset);
  // Scrolls as the key does: Up/Down a step, PageUp/PageDown a page, Home/End to either end.
  // Returns false for any other key.
  bool scrollKey(Key k);
  // Scrolls the least that shows r (absolute, as bounds()) whole, or its top when it is taller
  // than the view.
  void reveal(Rect r);
  // The handle's rectangle, and whether it is drawn wide; empty when all the content fits.
  Rect handleRect() const;
  bool barWide() const { return barHovered_ || dragging_; }

  const std::vector<ObjectPtr>& children() const override { return kids_; }
  bool wantsPointer() const override { return false; }
  void mouseDown(Position p) override;
  void mouseUp(Position p, bool inside) override;
  void mouseDragged(Position p) override;
  void hoverChanged(bool on) override;

 protected:
  Size measureMinSize() const override;
  void layout() override;
  void drawOver(Painter& p) const override;
  bool clipsChildren() const override { return true; }
  bool scrolled(Position, float dy) override;
  bool overlayAt(Position p) const override;

 private:
  void scrollBy(float delta) { scrollTo(offset_ + delta); }
  float contentHeight() const;
  float maxOffset() const;
  bool scrollable() const;
  ObjectPtr content_;
  std::vector<ObjectPtr> kids_;  // {content_}
  Size min_;
  float offset_ = 0;
  bool barHovered_ = false;
  bool dragging_ = false;
  float grab_ = 0;  // where in the handle the drag took hold
};

struct TabItem {
  std::string title;
  ObjectPtr content;
};

class AppTabs : public Object {
 public:
  static std::shared_ptr<AppTabs> create(std::vector<TabItem> items);
  const std::vector<TabItem>& items() const { return items_; }
  int selectedIndex() const { return selected_; }
  void select(int index);
  // Selects the tab `step` places on, wrapping around at either end.
  void selectNext(int step);
  // The rectangle of tab i in the bar (after layout).
  Rect tabRect(int i) const;
  float barHeight() const;

  // The selected tab's content.
  const std::vector<ObjectPtr>& children() const override { return shown_; }
  bool wantsPointer() const override { return true; }
  void mouseDown(Position p) override;
  void mouseMoved(Position p) override;
  void hoverChanged(bool on) override;
  // The bar is one focus stop; Left and Right move the selection while it has the focus.
  bool focusable() const override { return !items_.empty(); }
  bool keyDown(Key k, Modifiers m) override;

 protected:
  Size measureMinSize() const override;
  void layout() override;
  void draw(Painter& p) const override;

 private:
  float tabWidth(int i) const;
  void showSelected();
  std::vector<TabItem> items_;
  std::vector<ObjectPtr> shown_;
  int selected_ = 0;
  int hovered_ = -1;
};

}  // namespace tk
