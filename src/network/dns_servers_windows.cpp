// Windows: PowerShell, then netsh, both started by full path from the system directory.
#include "core/win_text.h"
#include "network/dns_servers.h"

namespace pelloran::network {

std::string systemProgramPath(const std::string& name) {
  const std::string system = core::narrow(core::commandDirectory());
  if (name == "powershell") return system + "WindowsPowerShell\\v1.0\\powershell.exe";
  return system + name + ".exe";
}

std::vector<std::string> CurrentResolvers(const core::Context& ctx) {
  return resolversViaCommands(ctx, runHidden);
}

}  // namespace pelloran::network
