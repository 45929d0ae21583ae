// Sections: the tree (shown objects, reading order), pointer, keys and focus.
#include "toolkit/input.h"

#include <algorithm>
#include <cstddef>
#include <deque>

#include "toolkit/containers.h"

namespace tk {
namespace {

// ---- the tree -------------------------------------------------------------------------------

// Two objects share a row when the middle of either lies within the other's height: widgets of
// one row whose tops differ by a pixel or two, or a short one beside a tall one.
bool sameRow(Rect a, Rect b) {
  auto within = [](float y, Rect r) { return y >= r.y && y <= r.y + r.height; };
  return within(a.y + a.height / 2, b) || within(b.y + b.height / 2, a);
}

// The visible children in reading order: rows from the top down, each row left to right. A row
// is the topmost object not yet placed and those after it (by top) that share its row. Stable
// sorts only, so layers of a stack keep their order.
std::vector<ObjectPtr> shownChildren(const Object& o) {
  std::vector<ObjectPtr> kids;
  for (auto& c : o.children())
    if (c && c->visible()) kids.push_back(std::move(c));
  std::stable_sort(kids.begin(), kids.end(), [](const ObjectPtr& a, const ObjectPtr& b) {
    return a->bounds().y < b->bounds().y;
  });
  for (auto row = kids.begin(); row != kids.end();) {
    const Rect lead = (*row)->bounds();
    const auto end = std::find_if(
        row + 1, kids.end(), [&lead](const ObjectPtr& k) { return !sameRow(lead, k->bounds()); });
    std::stable_sort(row, end, [](const ObjectPtr& a, const ObjectPtr& b) {
      return a->bounds().x < b->bounds().x;
    });
    row = end;
  }
  return kids;
}

// The chain of shown objects from root to target (both included); empty when target is not
// shown.
bool pathTo(const ObjectPtr& at, const Object* target, std::vector<ObjectPtr>& path) {
  if (!at || !at->visible()) return false;
  path.push_back(at);
  if (at.get() == target) return true;
  for (const auto& c : at->children())
    if (pathTo(c, target, path)) return true;
  path.pop_back();
  return false;
}

void collectFocusable(const ObjectPtr& o, const Object* keep, std::vector<ObjectPtr>& out) {
  if (o->focusable() || o.get() == keep) out.push_back(o);
  for (const auto& c : shownChildren(*o)) collectFocusable(c, keep, out);
}

// The first shown object of type T, breadth first: the outermost one.
template <class T>
std::shared_ptr<T> firstShown(const ObjectPtr& root) {
  std::deque<ObjectPtr> queue;
  if (root && root->visible()) queue.push_back(root);
  while (!queue.empty()) {
    ObjectPtr o = std::move(queue.front());
    queue.pop_front();
    if (auto t = std::dynamic_pointer_cast<T>(o)) return t;
    for (auto& c : shownChildren(*o)) queue.push_back(std::move(c));
  }
  return nullptr;
}

ObjectPtr lock(Object* o) {
  return o ? o->weak_from_this().lock() : nullptr;
}

}  // namespace

void Input::setRoot(ObjectPtr root) {
  root_ = std::move(root);
  setFocus(nullptr);
  hovered_.reset();
  pressed_.reset();
}

// ---- pointer --------------------------------------------------------------------------------

void Input::updateHover() {
  auto now = inside_ && root_ ? lock(root_->hitTest(pointer_)) : nullptr;
  auto before = hovered_.lock();
  if (now == before) return;
  if (before) before->hoverChanged(false);
  if (now) now->hoverChanged(true);
  hovered_ = now;
}

void Input::pointerMoved(Position p) {
  pointer_ = p;
  inside_ = true;
  // While the button is held the hover stays where the press began (a dragged scroll bar stays
  // wide, the buttons it passes over do not light up).
  if (auto held = pressed_.lock()) {
    held->mouseDragged(p);
    return;
  }
  updateHover();
  if (auto h = hovered_.lock()) h->mouseMoved(p);
}

void Input::pointerLeft() {
  inside_ = false;
  updateHover();
}

void Input::buttonPressed() {
  // A press reaches the window only while the pointer is in it, whether or not its coming back
  // was reported (no motion comes when it returns to the pixel it left from).
  inside_ = true;
  // An earlier press whose release never came (the window lost it) ends off its object.
  if (auto held = pressed_.lock()) {
    pressed_.reset();
    held->mouseUp(pointer_, false);
  }
  updateHover();
  auto target = root_ ? lock(root_->hitTest(pointer_)) : nullptr;
  pressed_ = target;
  if (target) target->mouseDown(pointer_);
}

void Input::buttonReleased() {
  auto target = pressed_.lock();
  pressed_.reset();
  if (target) target->mouseUp(pointer_, inside_ && target->bounds().contains(pointer_));
  // A drag may end over something else than it started on.
  updateHover();
}

void Input::wheel(float dy) {
  if (root_) root_->wheel(pointer_, dy);
  updateHover();
}

// ---- keys and focus -------------------------------------------------------------------------

ObjectPtr Input::focused() const {
  return focused_.lock();
}

std::vector<ObjectPtr> Input::focusChain() const {
  std::vector<ObjectPtr> out;
  if (root_ && root_->visible()) collectFocusable(root_, focused().get(), out);
  return out;
}

void Input::setFocus(const ObjectPtr& o) {
  auto before = focused_.lock();
  if (before && before != o) before->setFocused(false);
  focused_ = o;
  if (!o) return;
  o->setFocused(true);
  // Scroll every view around it, innermost first, until it is in sight.
  std::vector<ObjectPtr> path;
  if (!pathTo(root_, o.get(), path)) return;
  for (auto it = path.rbegin(); it != path.rend(); ++it)
    if (auto scroll = std::dynamic_pointer_cast<VScroll>(*it)) scroll->reveal(o->bounds());
}

void Input::dropHiddenFocus() {
  auto f = focused();
  std::vector<ObjectPtr> path;
  if (f && !pathTo(root_, f.get(), path)) setFocus(nullptr);
}

void Input::moveFocus(int step) {
  const auto chain = focusChain();
  if (chain.empty()) return;
  const auto n = static_cast<std::ptrdiff_t>(chain.size());
  const std::ptrdiff_t at = std::find(chain.begin(), chain.end(), focused()) - chain.begin();
  auto wrap = [n](std::ptrdiff_t i) { return (i % n + n) % n; };
  std::ptrdiff_t next = at == n ? (step > 0 ? 0 : n - 1) : wrap(at + step);
  // The focused object may stay in the chain only as a starting point (disabled meanwhile).
  if (!chain[static_cast<size_t>(next)]->focusable()) {
    if (n == 1) return;
    next = wrap(next + step);
  }
  setFocus(chain[static_cast<size_t>(next)]);
}

std::shared_ptr<AppTabs> Input::firstTabs() const {
  return firstShown<AppTabs>(root_);
}

std::shared_ptr<VScroll> Input::scrollTarget() const {
  std::vector<ObjectPtr> path;
  if (auto f = focused(); f && pathTo(root_, f.get(), path))
    for (auto it = path.rbegin(); it != path.rend(); ++it)
      if (auto scroll = std::dynamic_pointer_cast<VScroll>(*it)) return scroll;
  return firstShown<VScroll>(root_);
}

bool Input::keyPressed(Key k, Modifiers m) {
  dropHiddenFocus();
  const bool switchTab =
      m.ctrl && !m.alt && (k == Key::Tab || k == Key::PageDown || k == Key::PageUp);
  if (switchTab) {
    auto tabs = firstTabs();
    if (!tabs) return false;
    tabs->selectNext(k == Key::PageUp || (k == Key::Tab && m.shift) ? -1 : 1);
    // A widget of the tab that went away no longer holds the focus.
    dropHiddenFocus();
    return true;
  }
  if (k == Key::Tab && !m.ctrl && !m.alt) {
    moveFocus(m.shift ? -1 : 1);
    return true;
  }
  // A focused object that can no longer take the focus (a disabled button) does not act on keys.
  if (auto f = focused(); f && f->focusable() && f->keyDown(k, m)) return true;
  if (m.ctrl || m.alt) return false;
  auto scroll = scrollTarget();
  return scroll && scroll->scrollKey(k);
}

}  // namespace tk
