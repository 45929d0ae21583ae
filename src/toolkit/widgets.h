// Standard widgets. They draw only with the installed theme's colours and sizes, looked up on
// every frame, so a theme installed before the first frame styles every widget.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/canvas.h"

namespace tk {

// Text in the theme's text size and "foreground" colour, inset by half the theme's
// "innerPadding" on every side. A wrapping label is as tall as its lines at the width it is
// given (heightForWidth) and asks for no width of its own; its minimum height is that of its
// lines unwrapped.
class Label : public detail::TextObject {
 public:
  static std::shared_ptr<Label> create(std::string text);

  // The lines as drawn at the current width.
  std::vector<std::string> lines() const;

 protected:
  Size measureMinSize() const override;
  float measureHeightForWidth(float width) const override;
  void draw(Painter& p) const override;

 private:
  float inset() const;
  // The block with the theme's text size (a new theme drops every kept measurement).
  const detail::TextBlock& block() const;
};

enum class Importance { Low, Medium, High };

class Button : public Object {
 public:
  static std::shared_ptr<Button> create(std::string text, std::function<void()> onTapped);

  const std::string& text() const { return text_; }
  void setText(std::string t);
  Importance importance() const { return importance_; }
  void setImportance(Importance i);
  bool enabled() const { return enabled_; }
  void enable();
  void disable();
  void setOnTapped(std::function<void()> fn) { onTapped_ = std::move(fn); }
  // What a click does; tests call it directly. Ignored while disabled.
  void tap();
  // The fill and text colour names for the current state (for drawing and tests).
  std::string fillColorName() const;
  std::string textColorName() const;

  bool wantsPointer() const override { return true; }
  // Tab reaches an enabled button; Space or Enter presses the focused one as a click does. One
  // disabled while focused keeps its place in the order, without a ring, and ignores keys.
  bool focusable() const override { return enabled_; }
  bool keyDown(Key k, Modifiers m) override;
  void mouseDown(Position) override;
  void mouseUp(Position, bool inside) override;
  void hoverChanged(bool on) override;

 protected:
  Size measureMinSize() const override;
  void draw(Painter& p) const override;

 private:
  std::string text_;
  std::function<void()> onTapped_;
  Importance importance_ = Importance::Medium;
  bool enabled_ = true;
  bool hovered_ = false;
  bool pressed_ = false;
};

// An indeterminate progress bar: a "primary" segment sweeping across an "inputBackground" track
// while running. It animates (and keeps the loop awake) only while running and visible.
class ProgressBarInfinite : public Object {
 public:
  static std::shared_ptr<ProgressBarInfinite> create();
  void start();
  void stop();
  bool running() const { return running_; }

 protected:
  Size measureMinSize() const override;
  void draw(Painter& p) const override;

 private:
  bool running_ = true;
};

// A thin line in the theme's "separator" colour.
class Separator : public Object {
 public:
  static std::shared_ptr<Separator> create();

 protected:
  Size measureMinSize() const override;
  void draw(Painter& p) const override;
};

// A theme icon by name, square, the theme's "iconInline" size.
class Icon : public Object {
 public:
  static std::shared_ptr<Icon> create(std::string themeIconName);
  const std::string& name() const { return name_; }

 protected:
  Size measureMinSize() const override;
  void draw(Painter& p) const override;

 private:
  std::string name_;
};

// Takes the spare room in a VBox or HBox (shared equally between spacers).
class Spacer : public Object {
 public:
  static std::shared_ptr<Spacer> create();

 protected:
  Size measureMinSize() const override { return {}; }
};

}  // namespace tk
