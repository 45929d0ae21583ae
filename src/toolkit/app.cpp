/*
 * Creates the application and its windows, and lays a window's single content object out inside
 * the theme's padding. Each window holds a shared pointer to its app, so newWindow works only on
 * an app made by create. setContent also points input routing at the new content. minSize and
 * layoutFor share one rule: the content's minimum plus padding on each side, raised to any
 * setMinimumSize.
 */
#include "toolkit/app.h"

#include <algorithm>

namespace tk {

void Settings::setTheme(std::shared_ptr<const Theme> theme) {
  setCurrentTheme(std::move(theme));
}

const Theme& Settings::theme() const {
  return currentTheme();
}

std::shared_ptr<App> App::create(std::string uniqueID) {
  auto app = std::make_shared<App>();
  app->id_ = std::move(uniqueID);
  return app;
}

std::shared_ptr<Window> App::newWindow(std::string title) {
  // Windows keep their app alive; the app does not own its windows.
  return std::make_shared<Window>(shared_from_this(), std::move(title));
}

Window::Window(std::shared_ptr<App> app, std::string title)
    : app_(std::move(app)), title_(std::move(title)) {}

void Window::setContent(ObjectPtr content) {
  content_ = std::move(content);
  input_.setRoot(content_);
  if (content_) content_->refresh();
}

Size Window::minSize() const {
  const float p = themeSize("padding");
  const Size c = content_ && content_->visible() ? content_->minSize() : Size{};
  return {std::max(c.width + 2 * p, minimum_.width), std::max(c.height + 2 * p, minimum_.height)};
}

void Window::layoutFor(Size s) {
  if (!content_) return;
  const float p = themeSize("padding");
  const Size min = minSize();
  s = {std::max(s.width, min.width), std::max(s.height, min.height)};
  content_->place({p, p, s.width - 2 * p, s.height - 2 * p});
}

}  // namespace tk
