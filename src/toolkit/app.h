// The application object and its window.
#pragma once

#include <memory>
#include <string>

#include "toolkit/canvas.h"
#include "toolkit/input.h"
#include "toolkit/theme.h"

namespace tk {

class Settings {
 public:
  // Installs the theme for every widget drawn from now on; it is kept for the process's life.
  void setTheme(std::shared_ptr<const Theme> theme);
  const Theme& theme() const;
};

class Window;

class App : public std::enable_shared_from_this<App> {
 public:
  // uniqueID names the application to the desktop (the X11 window class on Linux).
  static std::shared_ptr<App> create(std::string uniqueID);
  const std::string& uniqueID() const { return id_; }
  void setIcon(ResourcePtr icon) { icon_ = std::move(icon); }
  const ResourcePtr& icon() const { return icon_; }
  Settings& settings() { return settings_; }
  std::shared_ptr<Window> newWindow(std::string title);

 private:
  std::string id_;
  ResourcePtr icon_;
  Settings settings_;
};

class Window {
 public:
  Window(std::shared_ptr<App> app, std::string title);
  const std::string& title() const { return title_; }
  // Device-independent size of the window's inside; the window stays resizable.
  void resize(Size s) { size_ = s; }
  void centerOnScreen() { center_ = true; }
  // The window's inside is never made smaller than this, nor than its content needs
  // (device-independent units).
  void setMinimumSize(Size s) { minimum_ = s; }
  void setContent(ObjectPtr content);
  const ObjectPtr& content() const { return content_; }

  // The smallest window: the content's minimum size and the inset, or setMinimumSize where that
  // is more. The window system is told, and the window stays resizable above it. A window opens
  // at the requested size where its frame fits the screen's work area, and smaller where not;
  // on a screen too small for even the minimum, the whole frame stays on screen and the content
  // is cut off at the window's edge.
  Size minSize() const;
  // Lays the content out for a window of this size: inset by the theme's "padding". Never
  // smaller than minSize(): where a window manager ignores the limit, the content is cut off at
  // the window's edge rather than drawn over itself.
  void layoutFor(Size s);

  // Pointer and keyboard events go through here (the event loop, or a test).
  Input& input() { return input_; }

  // Opens the window and runs the event loop on this thread until the window is closed.
  // Functions queued with runOnMain run between frames; once the window closes they are
  // dropped. Returns after the window is gone: true, or false (with a message on stderr) when
  // no window could be opened at all, or when the partial-frame self-check
  // (TK_CHECK_PARTIAL_FRAMES) found a frame drawn in part that differs from the whole one.
  bool showAndRun();

 private:
  std::shared_ptr<App> app_;
  std::string title_;
  Size size_{640, 480};
  bool center_ = false;
  Size minimum_;
  ObjectPtr content_;
  Input input_;
};

}  // namespace tk
