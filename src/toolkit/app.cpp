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
  if (content_) content_->refresh();
}

void Window::layoutFor(Size s) {
  if (!content_) return;
  const float p = themeSize("padding");
  content_->place({p, p, std::max(0.0f, s.width - 2 * p), std::max(0.0f, s.height - 2 * p)});
}

}  // namespace tk
