#include "app/tabs.h"

namespace pelloran::app {

// Empty until the tab's own content is built.
tk::ObjectPtr internetTab(const std::shared_ptr<tk::Window>&) {
  return tk::VBox::create();
}

}  // namespace pelloran::app
