#include "toolkit/object.h"

#include "toolkit/theme.h"

namespace tk {

float Object::heightForWidth(float) const {
  return minSize().height;
}

void Object::show() {
  if (visible_) return;
  visible_ = true;
  requestRedraw();
}

void Object::hide() {
  if (!visible_) return;
  visible_ = false;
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
  for (const auto& child : children())
    if (child && child->changedInView()) return true;
  return false;
}

void Object::place(Rect r) {
  bounds_ = r;
  layout();
}

void Object::paint(Painter& p) const {
  drawnVisible_ = visible_;
  if (!visible_) return;
  changed_ = false;
  draw(p);
  if (clipsChildren()) p.pushClip(bounds_);
  for (const auto& child : children())
    if (child) child->paint(p);
  if (clipsChildren()) p.popClip();
  drawOver(p);
}

Object* Object::hitTest(Position p) {
  if (!visible_ || !bounds_.contains(p)) return nullptr;
  if (overlayAt(p)) return this;
  auto kids = children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (!*it) continue;
    if (Object* hit = (*it)->hitTest(p)) return hit;
  }
  return wantsPointer() ? this : nullptr;
}

bool Object::wheel(Position p, float dy) {
  if (!visible_ || !bounds_.contains(p)) return false;
  auto kids = children();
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
