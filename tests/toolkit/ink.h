// What a laid-out tree puts on screen as text and pictures, and checks that none of it runs out
// of the object that draws it or over anything else. For tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/recording_painter.h"
#include "toolkit/text.h"
#include "toolkit/toolkit.h"

namespace tk::testing {

struct Ink {
  std::string what;  // the text, or "emoji" / "image"
  Rect rect;         // what it covers
  Rect owner;        // the bounds of the object that drew it
};

inline Rect covered(const Drawn& d) {
  if (d.kind != "text") return d.rect;
  const Size s = text::measure(d.text, d.size, d.face);
  return {d.rect.x, d.rect.y, s.width, s.height};
}

// Every shown text, emoji and picture, each painted by its own object; what a scroll view
// clips away is left out, and what it cuts is cut the same way.
inline void collectInk(const ObjectPtr& o, std::vector<Ink>& out,
                       Rect clip = {-1e9f, -1e9f, 2e9f, 2e9f}) {
  if (!o || !o->visible()) return;
  if (dynamic_cast<Text*>(o.get()) || dynamic_cast<Label*>(o.get()) ||
      dynamic_cast<Image*>(o.get()) || dynamic_cast<Button*>(o.get()) ||
      dynamic_cast<AppTabs*>(o.get())) {
    // A tab container paints its content too, inside a scroll view's clip: what comes before
    // the first clip is its own bar.
    struct OwnPainter : RecordingPainter {
      size_t own = SIZE_MAX;
      void pushClip(Rect) override { own = std::min(own, drawn.size()); }
    } p;
    o->paint(p);
    auto* tabs = dynamic_cast<AppTabs*>(o.get());
    for (size_t i = 0; i < std::min(p.own, p.drawn.size()); ++i) {
      const Drawn& d = p.drawn[i];
      if (d.kind != "text" && d.kind != "emoji" && d.kind != "image") continue;
      Rect r = covered(d);
      const float top = std::max(r.y, clip.y),
                  bottom = std::min(r.y + r.height, clip.y + clip.height);
      if (bottom <= top) continue;
      r.y = top;
      r.height = bottom - top;
      out.push_back({d.kind == "text" ? d.text : d.kind, r, o->bounds()});
    }
    if (!tabs) return;
  }
  if (dynamic_cast<VScroll*>(o.get())) {
    const Rect b = o->bounds();
    const float top = std::max(clip.y, b.y),
                bottom = std::min(clip.y + clip.height, b.y + b.height);
    clip = {clip.x, top, clip.width, std::max(0.0f, bottom - top)};
  }
  for (const auto& c : o->children()) collectInk(c, out, clip);
}

inline bool overlap(Rect a, Rect b) {
  const float e = 0.01f;
  return a.x + a.width > b.x + e && b.x + b.width > a.x + e && a.y + a.height > b.y + e &&
         b.y + b.height > a.y + e;
}

// No text or picture wider than the object that draws it, none over another, none past `area`
// sideways.
inline void expectNoInkCollisions(const ObjectPtr& root, Rect area) {
  std::vector<Ink> ink;
  collectInk(root, ink);
  ASSERT_FALSE(ink.empty());
  for (size_t i = 0; i < ink.size(); ++i) {
    const Ink& a = ink[i];
    EXPECT_GE(a.rect.x, a.owner.x - 0.01f) << a.what;
    EXPECT_LE(a.rect.x + a.rect.width, a.owner.x + a.owner.width + 0.01f) << a.what;
    EXPECT_GE(a.rect.x, area.x - 0.01f) << a.what;
    EXPECT_LE(a.rect.x + a.rect.width, area.x + area.width + 0.01f) << a.what;
    for (size_t j = i + 1; j < ink.size(); ++j)
      EXPECT_FALSE(overlap(a.rect, ink[j].rect))
          << "'" << a.what << "' and '" << ink[j].what << "'";
  }
}

}  // namespace tk::testing
