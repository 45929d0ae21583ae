#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/shell.h"
#include "app/tabs.h"
#include "core/dll_search.h"
#include "core/pages.h"

int main() {
  using namespace pelloran;
  core::setLoadFailureTitle(app::kWindowTitle);
  if (const auto e = core::restrictDllSearchToSystem()) {  // before any library loads its DLLs
    std::fprintf(stderr, "Pelloran cannot start safely: %s\n", e->message.c_str());
    return 1;
  }
  core::shareAllocatorArenas();
  const auto [application, window] = app::newMainWindow();

  auto wifi = tk::TabItem{"Wi-Fi", app::wifiTab(window)};
  auto internet = tk::TabItem{"Internet speed", app::internetTab(window)};
  auto devices = tk::TabItem{"My Network", app::devicesTab(window)};
  auto tabs = tk::AppTabs::create({wifi, internet, devices});

  auto header = app::headerBar();
  auto footer = app::footerBar();
  window->setContent(app::windowContent(header, footer, tabs));
  const bool shown = window->showAndRun();
  // Workers (the Wi-Fi sampler, a test or scan in flight) may still run: leave without
  // destroying anything they could touch.
#ifdef _WIN32
  std::_Exit(shown ? 0 : 1);  // the mingw C runtime has no quick_exit; nothing is registered for it
#else
  std::quick_exit(shown ? 0 : 1);
#endif
}
