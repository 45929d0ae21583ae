// Canvas primitives: plain drawings with public-looking setters. They take their colours from
// the caller, not from the theme (only Text's starting size comes from the theme's "text").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/object.h"

namespace tk {

// A named in-memory file (a PNG here). The bytes are borrowed and must outlive the resource.
struct Resource {
  std::string name;
  std::string_view content;
};
using ResourcePtr = std::shared_ptr<const Resource>;

// What a text does with a line wider than the room it is given.
enum class Wrapping { Off, Word };
enum class Truncation { Off, Ellipsis };

// The longest start of a one-line text that fits `width` with "…" after it; the whole text when
// it fits. Never splits a character.
std::string elide(std::string_view text, float size, TextStyle style, float width);

// Draws text as a Text object with these properties in `area` would (widgets use it for
// their own text without making objects).
void drawText(Painter& p, Rect area, std::string_view text, float size, TextStyle style,
              Color color, Alignment alignment);

namespace detail {

// What Text and Label share: a text with its font, and its lines at the width it is given
// (wrapped at blanks, cut with "…", or its own lines), measured once and kept until the owner
// changes a property (reset()) or a new theme or font scale comes.
class TextBlock {
 public:
  std::string text;
  float size = 13;
  TextStyle style;
  Wrapping wrapping = Wrapping::Off;
  Truncation truncation = Truncation::Off;

  // Sets a property; true when it changed (and the kept measurements are gone).
  template <class T, class U>
  bool set(T TextBlock::*field, U&& value) {
    if (this->*field == value) return false;
    this->*field = std::forward<U>(value);
    reset();
    return true;
  }
  void reset();
  FontFace face() const;
  float lineHeight() const;
  // The lines drawn at this width: one per line break when neither wrapping nor cut.
  const std::vector<std::string>& lines(float width) const;
  // The text unwrapped, as its own lines.
  Size whole() const;
  // Its height so (a wrapping text's least height, at any width).
  float unwrappedHeight() const;
  // A wrapping text's least width: its widest word.
  float widestWord() const;
  // Draws lines(width), one row of lineHeight() each, from `top` down.
  void drawLines(Painter& p, float x, float top, float width, Color color,
                 Alignment alignment) const;

 private:
  bool fresh(unsigned kept) const;
  mutable std::vector<std::string> lines_;
  mutable float linesWidth_ = 0;
  mutable Size whole_;
  mutable float widest_ = 0;
  mutable unsigned linesEpoch_ = 0, wholeEpoch_ = 0, widestEpoch_ = 0;
};

// The properties Text and Label share, kept in one TextBlock.
class TextObject : public Object {
 public:
  const std::string& text() const { return block_.text; }
  void setText(std::string t) { setBlock(&TextBlock::text, std::move(t)); }
  TextStyle style() const { return block_.style; }
  void setStyle(TextStyle s) { setBlock(&TextBlock::style, s); }
  Alignment alignment() const { return alignment_; }
  void setAlignment(Alignment a) { update(alignment_, a); }
  // Word wrapping: as many lines as the width needs (heightForWidth); the minimum height is
  // that of the lines unwrapped.
  Wrapping wrapping() const { return block_.wrapping; }
  void setWrapping(Wrapping w) { setBlock(&TextBlock::wrapping, w); }

 protected:
  template <class T, class U>
  void setBlock(T TextBlock::*field, U&& value) {
    if (block_.set(field, std::forward<U>(value))) resized();
  }
  // Mutable: a Label takes its size from the theme when it measures.
  mutable TextBlock block_;
  Alignment alignment_ = Alignment::Leading;
};

}  // namespace detail

// A wrapping Text asks for the width of its longest word.
class Text : public detail::TextObject {
 public:
  // The size starts at the installed theme's "text" size.
  static std::shared_ptr<Text> create(std::string text, Color color);

  Color color() const { return color_; }
  void setColor(Color c);
  float textSize() const { return block_.size; }
  void setTextSize(float s);
  // Ellipsis: a line too long for the width ends in "…"; asks for no more than that width.
  Truncation truncation() const { return block_.truncation; }
  void setTruncation(Truncation t);
  // The lines as drawn at the current width.
  std::vector<std::string> lines() const;

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void draw(Painter& p) const override;

 private:
  Color color_;
};

class Rectangle : public Object {
 public:
  static std::shared_ptr<Rectangle> create(Color fill);

  Color fill() const { return fill_; }
  void setFill(Color c);
  float cornerRadius() const { return radius_; }
  void setCornerRadius(float r);
  void setMinSize(Size s);

 protected:
  Size measureMinSize() const override { return min_; }
  void draw(Painter& p) const override;

 private:
  Color fill_;
  float radius_ = 0;
  Size min_;
};

// Angle 0: start colour at the top, end at the bottom; 270: start at the left, end at the right.
class LinearGradient : public Object {
 public:
  static std::shared_ptr<LinearGradient> create(Color start, Color end, float angleDegrees);

  Color start() const { return start_; }
  Color end() const { return end_; }
  float angle() const { return angle_; }
  void setColors(Color start, Color end);
  void setMinSize(Size s);

 protected:
  Size measureMinSize() const override { return min_; }
  void draw(Painter& p) const override;

 private:
  Color start_, end_;
  float angle_ = 0;
  Size min_;
};

enum class FillMode { Stretch, Contain };

class Image : public Object {
 public:
  static std::shared_ptr<Image> create(ResourcePtr resource);

  const ResourcePtr& resource() const { return resource_; }
  FillMode fillMode() const { return mode_; }
  void setFillMode(FillMode m);
  void setMinSize(Size s);
  // Pixel size of the picture (0 x 0 when it cannot be read).
  Size pictureSize() const { return picture_; }
  // Where the picture goes inside the object's bounds for the fill mode.
  Rect pictureRect() const;

 protected:
  Size measureMinSize() const override { return min_; }
  void draw(Painter& p) const override;

 private:
  ResourcePtr resource_;
  FillMode mode_ = FillMode::Stretch;
  Size min_;
  Size picture_;
};

}  // namespace tk
