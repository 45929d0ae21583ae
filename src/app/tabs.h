// The three tabs. Each is built once, on the main thread, before the window is shown, and
// returns the tab's content.
#pragma once

#include <memory>

#include "toolkit/toolkit.h"

namespace pelloran::app {

tk::ObjectPtr wifiTab(const std::shared_ptr<tk::Window>& window);
tk::ObjectPtr internetTab(const std::shared_ptr<tk::Window>& window);
tk::ObjectPtr devicesTab(const std::shared_ptr<tk::Window>& window);

}  // namespace pelloran::app
