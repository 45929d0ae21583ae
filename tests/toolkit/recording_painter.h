// A painter that records what objects draw, for tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/painter.h"

namespace tk::testing {

// One recorded draw call. kind names the call that made it; only the fields that call carries are
// filled in, and the rest keep their defaults.
struct Drawn {
  std::string kind;  // "rect", "outline", "gradient", "text", "emoji", "image"
  Rect rect;
  Color color, color2;
  std::string text;
  char32_t emoji = 0;
  float size = 0;  // text
  FontFace face = FontFace::Regular;
};

class RecordingPainter : public Painter {
 public:
  std::vector<Drawn> drawn;
  double time = 0;
  bool animated = false;

  // The corner radius and stroke width arguments are dropped; only the rectangle and colour are
  // recorded.
  void fillRect(Rect r, Color c, float) override { drawn.push_back({"rect", r, c, {}, {}, 0}); }
  void strokeRect(Rect r, Color c, float, float) override {
    drawn.push_back({"outline", r, c, {}, {}, 0});
  }
  void gradient(Rect r, Color s, Color e, float) override {
    drawn.push_back({"gradient", r, s, e, {}, 0});
  }
  void text(Position at, std::string_view s, float size, FontFace face, Color c) override {
    drawn.push_back({"text", {at.x, at.y, 0, 0}, c, {}, std::string(s), 0, size, face});
  }
  void emoji(Rect box, char32_t cp) override { drawn.push_back({"emoji", box, {}, {}, {}, cp}); }
  void image(Rect r, const std::shared_ptr<const Resource>&) override {
    drawn.push_back({"image", r, {}, {}, {}, 0});
  }
  // Each new clip is intersected with the current top, so the top of the stack is always the
  // effective clip. Popping an empty stack does nothing.
  void pushClip(Rect r) override { clips.push_back(clips.empty() ? r : intersect(clips.back(), r)); }
  void popClip() override {
    if (!clips.empty()) clips.pop_back();
  }
  double now() const override { return time; }
  // Marks the frame as animated and reports the moving area, cut to the current clip, as changed.
  void animate(Rect moving) override {
    animated = true;
    changedArea(clipped(moving));
  }

  // What the window's painter tells from its vertices, told here from the rectangles drawn
  // (text, which has no rectangle here, covers nothing).
  std::vector<Rect> clips;
  std::vector<Rect> changes;
  // A mark is an index into drawn. extentSince unites the rectangles of everything recorded from
  // that index on, then clips the result. For example, a mark taken after 3 draws, followed by two
  // rects, yields the union of those two.
  std::size_t mark() const override { return drawn.size(); }
  Rect extentSince(std::size_t m) const override {
    Rect e;
    for (std::size_t i = m; i < drawn.size(); ++i) e = unite(e, drawn[i].rect);
    return clipped(e);
  }
  // Empty areas are skipped, so a frame in which nothing changed leaves changes empty.
  void changedArea(Rect r) override {
    if (!r.empty()) changes.push_back(r);
  }
  // With no clip pushed, the rectangle is returned unchanged.
  Rect clipped(Rect r) const { return clips.empty() ? r : intersect(clips.back(), r); }
};

}  // namespace tk::testing

namespace tk {
// googletest uses these PrintTo overloads to print rectangles, sizes and colours readably in
// failure messages.
inline void PrintTo(const Rect& r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << "," << r.width << "," << r.height << "}";
}
inline void PrintTo(const Size& s, std::ostream* os) {
  *os << s.width << "x" << s.height;
}
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << +c.r << "," << +c.g << "," << +c.b << "," << +c.a << ")";
}
}  // namespace tk
