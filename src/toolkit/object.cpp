#include "toolkit/object.h"

#include <atomic>

#include "toolkit/theme.h"

namespace tk {
namespace {

// Kept measurements are valid while made in the current epoch; 0 marks "never measured".
std::atomic<unsigned> gEpoch{1};

unsigned epoch() {
  return gEpoch.load(std::memory_order_relaxed);
}

}  // namespace

unsigned detail::measureEpoch() {
  return epoch();
}

void detail::remeasureAll() {
  unsigned next = gEpoch.load(std::memory_order_relaxed) + 1;
  if (next == 0) next = 1;
  gEpoch.store(next, std::memory_order_relaxed);
}

const std::vector<ObjectPtr>& Object::children() const {
  static const std::vector<ObjectPtr> none;
  return none;
}

Size Object::minSize() const {
  const unsigned now = epoch();
  if (minEpoch_ != now) {
    keptMin_ = measureMinSize();
    minEpoch_ = now;
  }
  return keptMin_;
}

float Object::heightForWidth(float width) const {
  const unsigned now = epoch();
  if (hfwEpoch_ != now || keptWidth_ != width) {
    keptHeight_ = measureHeightForWidth(width);
    keptWidth_ = width;
    hfwEpoch_ = now;
  }
  return keptHeight_;
}

float Object::measureHeightForWidth(float) const {
  return minSize().height;
}

bool Object::measuresKept() const {
  const unsigned now = epoch();
  return minEpoch_ == now || hfwEpoch_ == now;
}

void Object::dropMeasures() {
  // Whatever a container keeps was measured through its children's kept sizes, so a chain of
  // objects with nothing kept has nothing above it to drop either.
  for (Object* o = this; o && o->measuresKept();) {
    o->minEpoch_ = o->hfwEpoch_ = 0;
    auto parent = o->parent_.lock();
    o = parent.get();
  }
}

void Object::resized() {
  dropMeasures();
  changed();
}

void Object::adopt(const ObjectPtr& child) {
  if (!child) return;
  child->parent_ = weak_from_this();
  dropMeasures();
}

void Object::disown(const ObjectPtr& child) {
  if (child && child->parent_.lock().get() == this) child->parent_.reset();
  dropMeasures();
}

void Object::show() {
  if (visible_) return;
  visible_ = true;
  if (auto parent = parent_.lock()) parent->dropMeasures();
  requestRedraw();
}

void Object::hide() {
  if (!visible_) return;
  visible_ = false;
  if (auto parent = parent_.lock()) parent->dropMeasures();
  requestRedraw();
}

void Object::refresh() {
  requestRedraw();
}

void Object::setFocused(bool on) {
  if (focused_ == on) return;
  focused_ = on;
  changed();
}

void Object::changed() {
  changed_ = true;
  requestRedraw();
}

bool Object::changedInView() const {
  // A hidden object counts only for being hidden since the last frame: what changed inside it
  // is drawn when it is shown again.
  if (!visible_) return drawnVisible_;
  if (changed_ || !drawnVisible_) return true;
  for (const auto& child : childrenInView())
    if (child && child->changedInView()) return true;
  return false;
}

void Object::place(Rect r) {
  bounds_ = r;
  layout();
}

void Object::paint(Painter& p) const {
  const bool wasDrawn = drawnVisible_;
  drawnVisible_ = visible_;
  if (!visible_) {
    // Whatever it covered shows what lies behind it now.
    if (wasDrawn) p.changedArea(drawnExtent_);
    return;
  }
  // A changed or moved object differs wherever it was and wherever it is: the old extent holds
  // whatever it drew, children taken out since included.
  const bool differs = changed_ || !wasDrawn || bounds_ != drawnBounds_;
  changed_ = false;
  std::size_t m = p.mark();
  draw(p);
  Rect extent = p.extentSince(m);
  if (clipsChildren()) p.pushClip(bounds_);
  for (const auto& child : childrenInView())
    if (child) {
      child->paint(p);
      if (child->visible_) extent = unite(extent, child->drawnExtent_);
    }
  if (clipsChildren()) p.popClip();
  m = p.mark();
  drawOver(p);
  extent = unite(extent, p.extentSince(m));
  if (differs) {
    if (wasDrawn) p.changedArea(drawnExtent_);
    p.changedArea(extent);
  }
  drawnBounds_ = bounds_;
  drawnExtent_ = extent;
}

Object* Object::hitTest(Position p) {
  if (!visible_ || !bounds_.contains(p)) return nullptr;
  if (overlayAt(p)) return this;
  const auto kids = childrenInView();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (!*it) continue;
    if (Object* hit = (*it)->hitTest(p)) return hit;
  }
  return wantsPointer() ? this : nullptr;
}

bool Object::wheel(Position p, float dy) {
  if (!visible_ || !bounds_.contains(p)) return false;
  const auto kids = childrenInView();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (*it && (*it)->wheel(p, dy)) return true;
  return scrolled(p, dy);
}

void drawFocusRing(Painter& p, Rect r) {
  const float gap = 2, width = 2;
  const Rect ring{r.x - gap - width, r.y - gap - width, r.width + 2 * (gap + width),
                  r.height + 2 * (gap + width)};
  p.strokeRect(ring, themeColor("focus"), themeSize("inputRadius") + gap, width);
}

}  // namespace tk
