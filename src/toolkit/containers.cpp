// Sections: helpers, Padded, Border, Stack, Center, VBox/HBox, Form, VScroll, AppTabs.
#include "toolkit/containers.h"

#include <algorithm>

#include "toolkit/text.h"
#include "toolkit/widgets.h"

namespace tk {
namespace {

// Gap between children and inset around them, read from the theme at each call rather than kept.
float pad() {
  return themeSize("padding");
}

// Measuring treats null and invisible children alike as absent; some layouts below still place a
// non-null hidden child.
bool shown(const ObjectPtr& o) {
  return o && o->visible();
}

// Spacers have no minimum and take no gap; Box::slots hands them the room the other children
// leave.
bool isSpacer(const ObjectPtr& o) {
  return dynamic_cast<const Spacer*>(o.get()) != nullptr;
}

// What can be seen of the object being laid out: scroll views narrow it for their content.
// Event-loop thread only, like the tree.
constexpr float kEverywhere = 1e30f;
// Starts far larger than any window, so outside a scroll view every row is in view.
// VScroll::layout intersects it with its own bounds while placing its content and then restores
// it, so nested scroll views leave the intersection of all their bounds, which VBox reads when it
// lays out only rows in view.
Rect layoutView{-kEverywhere, -kEverywhere, 2 * kEverywhere, 2 * kEverywhere};

}  // namespace

// ---- Padded -------------------------------------------------------------------------------

std::shared_ptr<Padded> Padded::create(ObjectPtr child) {
  auto p = std::make_shared<Padded>();
  p->child_ = std::move(child);
  p->kids_ = {p->child_};
  p->adopt(p->child_);
  return p;
}

Size Padded::measureMinSize() const {
  Size c = shown(child_) ? child_->minSize() : Size{};
  // The inset counts even with no child shown: padding 8 around a 100 x 20 child gives 116 x 36,
  // and around nothing 16 x 16.
  return {c.width + 2 * pad(), c.height + 2 * pad()};
}

float Padded::measureHeightForWidth(float width) const {
  // The child is asked at the width left inside both insets: 300 wide with padding 8 asks it at
  // 284.
  return (shown(child_) ? child_->heightForWidth(width - 2 * pad()) : 0) + 2 * pad();
}

void Padded::layout() {
  const Rect b = bounds();
  const float p = pad();
  if (child_) child_->place({b.x + p, b.y + p, b.width - 2 * p, b.height - 2 * p});
}

// ---- Border -------------------------------------------------------------------------------

std::shared_ptr<Border> Border::create(ObjectPtr top, ObjectPtr bottom, ObjectPtr left,
                                       ObjectPtr right, ObjectPtr center) {
  auto b = std::make_shared<Border>();
  b->top_ = std::move(top);
  b->bottom_ = std::move(bottom);
  b->left_ = std::move(left);
  b->right_ = std::move(right);
  b->center_ = std::move(center);
  for (const auto& o : {b->center_, b->top_, b->bottom_, b->left_, b->right_}) {
    if (!o) continue;
    b->kids_.push_back(o);
    b->adopt(o);
  }
  return b;
}

// Height of the middle band: each shown side keeps its minimum width plus one gap, the centre is
// asked at the rest, and the tallest wins. Width 400, a left part 80 wide, padding 8: the centre
// is asked at 312.
float Border::middleHeight(float width) const {
  float sides = 0, h = 0;
  for (const auto& o : {left_, right_}) {
    if (!shown(o)) continue;
    const Size m = o->minSize();
    sides += m.width + pad();
    h = std::max(h, m.height);
  }
  if (shown(center_)) h = std::max(h, center_->heightForWidth(width - sides));
  return h;
}

Size Border::measureMinSize() const {
  float middleW = 0, h = 0, parts = 0;
  for (const auto& o : {left_, center_, right_}) {
    if (!shown(o)) continue;
    const Size m = o->minSize();
    // A gap only between shown parts, never before the first: left 80, centre 200, right 60 with
    // padding 8 give 80 + 208 + 68 = 356.
    middleW += m.width + (parts++ > 0 ? pad() : 0);
    h = std::max(h, m.height);
  }
  float w = middleW;
  for (const auto& o : {top_, bottom_}) {
    if (!shown(o)) continue;
    const Size m = o->minSize();
    w = std::max(w, m.width);
    // Top and bottom each add their height and one gap; the width is the widest of the middle band
    // and those two rows.
    h += m.height + pad();
  }
  return {w, h};
}

float Border::measureHeightForWidth(float width) const {
  float h = middleHeight(width);
  if (shown(top_)) h += top_->heightForWidth(width) + pad();
  if (shown(bottom_)) h += bottom_->heightForWidth(width) + pad();
  return h;
}

void Border::layout() {
  const Rect b = bounds();
  const float p = pad();
  // Top and bottom are cut off first at their height for the full width; the sides then take their
  // minimum width over the band left between them, and the centre takes the rest. The band height
  // clamps at 0 when top and bottom overlap.
  float top = b.y, bottom = b.y + b.height;
  if (shown(top_)) {
    const float h = top_->heightForWidth(b.width);
    top_->place({b.x, top, b.width, h});
    top += h + p;
  }
  if (shown(bottom_)) {
    const float h = bottom_->heightForWidth(b.width);
    bottom_->place({b.x, bottom - h, b.width, h});
    bottom -= h + p;
  }
  float left = b.x, right = b.x + b.width;
  const float midH = std::max(0.0f, bottom - top);
  if (shown(left_)) {
    const float w = left_->minSize().width;
    left_->place({left, top, w, midH});
    left += w + p;
  }
  if (shown(right_)) {
    const float w = right_->minSize().width;
    right_->place({right - w, top, w, midH});
    right -= w + p;
  }
  if (center_) center_->place({left, top, std::max(0.0f, right - left), midH});
}

// ---- Stack --------------------------------------------------------------------------------

std::shared_ptr<Stack> Stack::create(std::vector<ObjectPtr> children) {
  auto s = std::make_shared<Stack>();
  s->children_ = std::move(children);
  for (const auto& c : s->children_) s->adopt(c);
  return s;
}

void Stack::add(ObjectPtr child) {
  adopt(child);
  children_.push_back(std::move(child));
  resized();
}

Size Stack::measureMinSize() const {
  Size m;
  // Children overlap, so the minimum is the largest of each dimension, not a sum.
  for (const auto& o : children_) {
    if (!shown(o)) continue;
    Size c = o->minSize();
    m = {std::max(m.width, c.width), std::max(m.height, c.height)};
  }
  return m;
}

float Stack::measureHeightForWidth(float width) const {
  float h = 0;
  for (const auto& o : children_)
    if (shown(o)) h = std::max(h, o->heightForWidth(width));
  return h;
}

void Stack::layout() {
  for (const auto& o : children_)
    if (o) o->place(bounds());
}

// ---- Center -------------------------------------------------------------------------------

std::shared_ptr<Center> Center::create(ObjectPtr child) {
  auto c = std::make_shared<Center>();
  c->child_ = std::move(child);
  c->kids_ = {c->child_};
  c->adopt(c->child_);
  return c;
}

Size Center::measureMinSize() const {
  return shown(child_) ? child_->minSize() : Size{};
}

void Center::layout() {
  if (!child_) return;
  const Rect b = bounds();
  // The child keeps its minimum size and is centred; in smaller bounds the offset goes negative
  // and it overhangs evenly on both sides. Bounds 300 x 100 and a 100 x 40 child: placed at x +
  // 100, y + 30.
  const Size m = child_->minSize();
  child_->place(
      {b.x + (b.width - m.width) / 2, b.y + (b.height - m.height) / 2, m.width, m.height});
}

// ---- VBox / HBox --------------------------------------------------------------------------

void Box::add(ObjectPtr child) {
  adopt(child);
  children_.push_back(std::move(child));
  resized();
}

void Box::remove(const ObjectPtr& child) {
  // std::erase removes every copy of the pointer and returns how many; when none was there,
  // nothing is disowned and resized is not called.
  if (std::erase(children_, child) == 0) return;
  disown(child);
  resized();
}

void Box::removeAll() {
  if (children_.empty()) return;
  for (const auto& c : children_) disown(c);
  children_.clear();
  resized();
}

void Box::setChildren(std::vector<ObjectPtr> children) {
  // The same pointers in the same order change nothing; otherwise all old children are disowned
  // before the new ones are adopted, so one kept in both lists is disowned and then adopted again.
  if (children == children_) return;
  for (const auto& c : children_) disown(c);
  children_ = std::move(children);
  for (const auto& c : children_) adopt(c);
  resized();
}

// Along the axis, the shown non-spacer lengths plus one gap between each pair; across it, the
// largest. Vertical heights 20 and 30 with padding 8 give 58.
Size Box::measureAlong(bool vertical) const {
  float along = 0, across = 0;
  int placed = 0;
  for (const auto& o : children_) {
    if (!shown(o) || isSpacer(o)) continue;
    const Size m = o->minSize();
    along += (vertical ? m.height : m.width) + (placed++ > 0 ? pad() : 0);
    across = std::max(across, vertical ? m.width : m.height);
  }
  return vertical ? Size{across, along} : Size{along, across};
}

// Cuts the axis into one slot per shown child, in order. room is the length to share out, and
// width is the width a vertical box asks heights at; measureHeightForWidth passes room 0, so
// spacers then get nothing.
std::vector<Box::Slot> Box::slots(bool vertical, float room, float width) const {
  std::vector<Slot> out;
  float used = 0;
  int spacers = 0;
  size_t lastPlaced = 0;
  for (const auto& o : children_) {
    if (!shown(o)) continue;
    if (isSpacer(o)) {
      ++spacers;
      out.push_back({o.get(), true, 0, 0});
      continue;
    }
    // Vertical children get their height at the box width; horizontal ones only their minimum
    // width, so extra width goes to spacers alone.
    const float length = vertical ? o->heightForWidth(width) : o->minSize().width;
    // lastPlaced is 0 until the first non-spacer is pushed, so no gap counts before it, even after
    // leading spacers.
    if (lastPlaced > 0) used += pad();
    used += length;
    out.push_back({o.get(), false, length, 0});
    lastPlaced = out.size();
  }
  // Spacers share the room left over equally, never below 0. A (20), spacer, B (30) in 100 with
  // padding 8: used is 58, the spacer gets 42, and 20 + 8 + 42 + 30 fills 100.
  const float share = spacers > 0 ? std::max(0.0f, room - used) / static_cast<float>(spacers) : 0;
  // One gap after each child that has another non-spacer after it.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i].spacer) {
      out[i].length = share;
    } else if (i + 1 < lastPlaced) {
      out[i].gap = pad();
    }
  }
  return out;
}

std::shared_ptr<VBox> VBox::create(std::vector<ObjectPtr> children) {
  auto b = std::make_shared<VBox>();
  b->children_ = std::move(children);
  for (const auto& c : b->children_) b->adopt(c);
  return b;
}

void VBox::setOnlyRowsInView(bool on) {
  update(onlyInView_, on);
}

Size VBox::measureMinSize() const {
  return measureAlong(true);
}

float VBox::measureHeightForWidth(float width) const {
  float h = 0;
  for (const auto& s : slots(true, 0, width)) h += s.length + s.gap;
  return h;
}

void VBox::layout() {
  const Rect b = bounds();
  const Rect view = layoutView;
  float y = b.y;
  firstInView_ = children_.size();
  endInView_ = 0;
  size_t k = 0;
  for (const auto& s : slots(true, b.height, b.width)) {
    while (children_[k].get() != s.child) ++k;
    const Rect r{b.x, y, b.width, s.length};
    // With onlyInView_ set, a row is placed only when it overlaps the view vertically; any other
    // row is only moved to its rectangle through moveOnly.
    if (!onlyInView_ || (r.y < view.y + view.height && r.y + r.height > view.y)) {
      s.child->place(r);
      firstInView_ = std::min(firstInView_, k);
      endInView_ = k + 1;
    } else {
      moveOnly(*s.child, r);
    }
    y += s.length + s.gap;
  }
  // When no row was placed, first is still the child count and end is 0; both become 0 for an
  // empty range.
  if (firstInView_ > endInView_) firstInView_ = endInView_ = 0;
}

std::span<const ObjectPtr> VBox::childrenInView() const {
  if (!onlyInView_) return children_;
  // Hidden children in the range draw nothing: paint and hit testing skip them.
  return std::span<const ObjectPtr>(children_).subspan(firstInView_, endInView_ - firstInView_);
}

std::shared_ptr<HBox> HBox::create(std::vector<ObjectPtr> children) {
  auto b = std::make_shared<HBox>();
  b->children_ = std::move(children);
  for (const auto& c : b->children_) b->adopt(c);
  return b;
}

Size HBox::measureMinSize() const {
  return measureAlong(false);
}

float HBox::measureHeightForWidth(float) const {
  // Each child is as wide as its minimum, so that is the width its height is asked for.
  float h = 0;
  for (const auto& o : children_)
    if (shown(o) && !isSpacer(o)) h = std::max(h, o->heightForWidth(o->minSize().width));
  return h;
}

void HBox::layout() {
  const Rect b = bounds();
  float x = b.x;
  for (const auto& s : slots(false, b.width, 0)) {
    s.child->place({x, b.y, s.length, b.height});
    x += s.length + s.gap;
  }
}

// ---- Form ---------------------------------------------------------------------------------

std::shared_ptr<Form> Form::create() {
  return std::make_shared<Form>();
}

void Form::append(ObjectPtr caption, ObjectPtr value) {
  // A null caption or value keeps its place in rows_ but is neither adopted nor listed in cells_.
  for (const auto& o : {caption, value}) {
    if (!o) continue;
    adopt(o);
    cells_.push_back(o);
  }
  rows_.emplace_back(std::move(caption), std::move(value));
  resized();
}

float Form::captionWidth() const {
  float w = 0;
  for (const auto& row : rows_)
    if (shown(row.first)) w = std::max(w, row.first->minSize().width);
  return w;
}

Size Form::measureMinSize() const {
  const float cw = captionWidth();
  float vw = 0, h = 0;
  int n = 0;
  for (const auto& [c, v] : rows_) {
    // A row is as tall as its taller shown cell, with a gap between rows; the width is the caption
    // column, one gap and the widest value, and the gap counts even when there are no captions.
    float rh = 0;
    if (shown(c)) rh = std::max(rh, c->minSize().height);
    if (shown(v)) {
      rh = std::max(rh, v->minSize().height);
      vw = std::max(vw, v->minSize().width);
    }
    h += rh + (n++ > 0 ? pad() : 0);
  }
  return {cw + pad() + vw, h};
}

float Form::measureHeightForWidth(float width) const {
  const float cw = captionWidth();
  float h = 0;
  int n = 0;
  for (const auto& [c, v] : rows_) {
    float rh = shown(c) ? c->minSize().height : 0;
    // Values are asked at the width of the value column: width 400, captions 100 wide and padding
    // 8 give 292.
    if (shown(v)) rh = std::max(rh, v->heightForWidth(width - cw - pad()));
    h += rh + (n++ > 0 ? pad() : 0);
  }
  return h;
}

void Form::layout() {
  const Rect b = bounds();
  const float cw = captionWidth();
  const float vx = b.x + cw + pad(), vw = std::max(0.0f, b.width - cw - pad());
  float y = b.y;
  for (const auto& [c, v] : rows_) {
    float rh = shown(c) ? c->minSize().height : 0;
    if (shown(v)) rh = std::max(rh, v->heightForWidth(vw));
    if (c) c->place({b.x, y, cw, rh});
    if (v) v->place({vx, y, vw, rh});
    y += rh + pad();
  }
}

// ---- VScroll ------------------------------------------------------------------------------

namespace {

// A scroll view is never shorter than this: room for its bar and a line or two.
constexpr float kMinViewHeight = 32;

}  // namespace

std::shared_ptr<VScroll> VScroll::create(ObjectPtr content) {
  auto s = std::make_shared<VScroll>();
  s->content_ = std::move(content);
  s->kids_ = {s->content_};
  s->adopt(s->content_);
  return s;
}

void VScroll::setMinSize(Size s) {
  updateSize(min_, s);
}

Size VScroll::measureMinSize() const {
  const float cw = shown(content_) ? content_->minSize().width : 0;
  // The content's height does not count, since that is what scrolling covers; its minimum width
  // does, as the content is placed at this view's width.
  return {std::max(min_.width, cw), std::max(min_.height, kMinViewHeight)};
}

float VScroll::contentHeight() const {
  if (!shown(content_)) return 0;
  // Never less than the view's height, so short content is laid out to fill it.
  return std::max(content_->heightForWidth(bounds().width), bounds().height);
}

float VScroll::maxOffset() const {
  return std::max(0.0f, contentHeight() - bounds().height);
}

bool VScroll::scrollable() const {
  // Less than half a unit of overflow does not count as scrollable.
  return bounds().height > 0 && contentHeight() > bounds().height + 0.5f;
}

void VScroll::scrollTo(float offset) {
  // The offset is clamped to 0..maxOffset, and layout runs only when it actually moved.
  const float before = offset_;
  update(offset_, std::clamp(offset, 0.0f, maxOffset()));
  if (offset_ == before) return;
  // The content moves at once, so what is under the pointer and the focus is current.
  layout();
}

bool VScroll::scrollKey(Key k) {
  // Text size 13 gives a step of 39; a view 300 high then pages by 261.
  const float step = 3 * themeSize("text");
  // A page keeps one step of the old view in sight.
  const float page = std::max(step, bounds().height - step);
  switch (k) {
    case Key::Up:
      scrollBy(-step);
      return true;
    case Key::Down:
      scrollBy(step);
      return true;
    case Key::PageUp:
      scrollBy(-page);
      return true;
    case Key::PageDown:
      scrollBy(page);
      return true;
    case Key::Home:
      scrollTo(0);
      return true;
    case Key::End:
      scrollTo(maxOffset());
      return true;
    default:
      return false;
  }
}

void VScroll::reveal(Rect r) {
  const Rect b = bounds();
  const float margin = pad();
  // Anything above the top margin, or too tall to fit with both margins, scrolls so its top sits
  // one margin below the view's top; anything below the bottom margin scrolls just enough to leave
  // one margin under it. Padding 8, a view from 0 to 300, r from 310 to 330: scrolls by 38.
  if (r.y < b.y + margin || r.height + 2 * margin > b.height)
    scrollBy(r.y - b.y - margin);
  else if (r.y + r.height > b.y + b.height - margin)
    scrollBy(r.y + r.height - (b.y + b.height - margin));
}

void VScroll::layout() {
  if (!content_) return;
  const Rect b = bounds();
  const float h = contentHeight();
  // Clamped again because the content or the view may have changed size since the last scroll.
  offset_ = std::clamp(offset_, 0.0f, std::max(0.0f, h - b.height));
  const Rect outer = layoutView;
  layoutView = intersect(outer, b);
  content_->place({b.x, b.y - offset_, b.width, h});
  layoutView = outer;
}

bool VScroll::scrolled(Position, float dy) {
  const float before = offset_;
  // Wheel movement in steps of three text sizes; a positive dy lowers the offset. The result tells
  // the caller whether the offset moved, which it does not at either end.
  scrollBy(-dy * 3 * themeSize("text"));
  return offset_ != before;
}

Rect VScroll::handleRect() const {
  if (!scrollable()) return {};
  const Rect b = bounds();
  const float h = contentHeight();
  const float w = themeSize(barWide() ? "scrollBar" : "scrollBarSmall");
  // As long as the visible share of the content, never shorter than twice the wide bar.
  const float len = std::max(2 * themeSize("scrollBar"), b.height * b.height / h);
  // The handle top moves over the travel left in the view as the offset moves over maxOffset:
  // travel 200 and offset 300 of 600 put it at y + 100.
  const float y = b.y + (b.height - len) * offset_ / (h - b.height);
  return {b.x + b.width - w - 1, y, w, len};
}

bool VScroll::overlayAt(Position p) const {
  // A strip as wide as the padding takes the pointer: wider than the thin handle, so it is easy
  // to catch, and clear of padded content, so no button edge turns into a scroll bar.
  const Rect b = bounds();
  const float w = std::max(pad(), themeSize("scrollBarSmall") + 1);
  return scrollable() && p.x >= b.x + b.width - w;
}

void VScroll::mouseDown(Position p) {
  const Rect h = handleRect();
  if (h.height <= 0) return;
  if (p.y >= h.y && p.y < h.y + h.height) {
    update(dragging_, true);
    // grab_ keeps where in the handle it was caught, so a drag does not snap the handle's top to
    // the pointer.
    grab_ = p.y - h.y;
    return;
  }
  // A press off the handle pages toward the pointer.
  scrollKey(p.y < h.y ? Key::PageUp : Key::PageDown);
}

void VScroll::mouseDragged(Position p) {
  if (!dragging_) return;
  const Rect b = bounds(), h = handleRect();
  const float travel = b.height - h.height;
  if (travel <= 0) return;
  // Inverse of handleRect: the handle top over the travel, times maxOffset. Travel 200, top 50 and
  // maxOffset 600 give 150.
  const float top = std::clamp(p.y - grab_ - b.y, 0.0f, travel);
  scrollTo(top / travel * maxOffset());
}

void VScroll::mouseUp(Position, bool) {
  update(dragging_, false);
}

void VScroll::hoverChanged(bool on) {
  update(barHovered_, on);
}

void VScroll::drawOver(Painter& p) const {
  const Rect h = handleRect();
  if (h.height <= 0) return;
  p.fillRect(h, themeColor("scrollBar"), h.width / 2);
}

// ---- AppTabs ------------------------------------------------------------------------------

std::shared_ptr<AppTabs> AppTabs::create(std::vector<TabItem> items) {
  auto t = std::make_shared<AppTabs>();
  t->items_ = std::move(items);
  // Every tab's content is adopted, but shown_ holds only the selected tab's content.
  for (const auto& item : t->items_) t->adopt(item.content);
  t->showSelected();
  return t;
}

void AppTabs::showSelected() {
  shown_.clear();
  if (!items_.empty() && items_[static_cast<size_t>(selected_)].content)
    shown_.push_back(items_[static_cast<size_t>(selected_)].content);
}

void AppTabs::select(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  update(selected_, index);
  showSelected();
}

void AppTabs::selectNext(int step) {
  const int n = static_cast<int>(items_.size());
  if (n == 0) return;
  // Wraps both ways: from 0 with step -1 among 3 tabs, ((0 - 1) % 3 + 3) % 3 = 2, since % keeps
  // the sign of a negative left side.
  select(((selected_ + step) % n + n) % n);
}

bool AppTabs::keyDown(Key k, Modifiers m) {
  // Left and Right move the selection unless Ctrl or Alt is held; Shift makes no difference, and
  // other keys are not taken.
  if (m.ctrl || m.alt || (k != Key::Left && k != Key::Right)) return false;
  selectNext(k == Key::Left ? -1 : 1);
  return true;
}

float AppTabs::barHeight() const {
  return text::lineHeight(themeSize("text"), FontFace::Bold) + 2 * themeSize("innerPadding");
}

float AppTabs::tabWidth(int i) const {
  return text::measure(items_[static_cast<size_t>(i)].title, themeSize("text"), FontFace::Bold)
             .width +
         4 * themeSize("innerPadding");
}

Rect AppTabs::tabRect(int i) const {
  const Rect b = bounds();
  float x = b.x;
  // Tabs sit side by side from the left, so a tab's x is the sum of the widths of the tabs before
  // it.
  for (int k = 0; k < i; ++k) x += tabWidth(k);
  return {x, b.y, tabWidth(i), barHeight()};
}

Size AppTabs::measureMinSize() const {
  float bar = 0;
  Size content;
  // All contents count, not only the selected one: the height is the bar, one gap and the tallest
  // content; the width is the wider of the whole bar and the widest content.
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    bar += tabWidth(i);
    const auto& c = items_[static_cast<size_t>(i)].content;
    if (!shown(c)) continue;
    Size m = c->minSize();
    content = {std::max(content.width, m.width), std::max(content.height, m.height)};
  }
  return {std::max(bar, content.width), barHeight() + pad() + content.height};
}

void AppTabs::layout() {
  const Rect b = bounds();
  const float top = barHeight() + pad();
  // Content sits below the bar and one gap, and is never given a negative height.
  for (const auto& c : children())
    c->place({b.x, b.y + top, b.width, std::max(0.0f, b.height - top)});
}

void AppTabs::mouseDown(Position p) {
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    if (tabRect(i).contains(p)) select(i);
}

void AppTabs::mouseMoved(Position p) {
  int now = -1;
  for (int i = 0; i < static_cast<int>(items_.size()); ++i)
    if (tabRect(i).contains(p)) now = i;
  update(hovered_, now);
}

void AppTabs::hoverChanged(bool on) {
  if (!on) update(hovered_, -1);
}

void AppTabs::draw(Painter& p) const {
  const Rect b = bounds();
  const float bar = barHeight();
  // The line under the whole bar, then each tab; the selected one underlined in "primary".
  p.fillRect({b.x, b.y + bar - 1, b.width, 1}, themeColor("separator"), 0);
  for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
    const Rect r = tabRect(i);
    if (i == hovered_ && i != selected_)
      p.fillRect(r, themeColor("hover"), themeSize("selectionRadius"));
    const bool sel = i == selected_;
    drawText(p, r, items_[static_cast<size_t>(i)].title, themeSize("text"), {.bold = true},
             themeColor(sel ? "primary" : "foreground"), Alignment::Center);
    // A 3-unit strip along the bottom of the bar, over the separator line drawn above.
    if (sel) p.fillRect({r.x, r.y + bar - 3, r.width, 3}, themeColor("primary"), 0);
  }
  // The ring sits just inside the selected tab, which Left and Right move.
  if (focused()) {
    const Rect r = tabRect(selected_);
    drawFocusRing(p, {r.x + 4, r.y + 4, r.width - 8, r.height - 8});
  }
}

}  // namespace tk
