#include "app/system_settings.h"

namespace pelloran::app {

// No settings page guards what this program reads on Linux.
void openSystemSettings(const std::string&) {}

void setShellOpenForTesting(ShellOpenCall) {}

}  // namespace pelloran::app
