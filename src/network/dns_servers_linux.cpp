// Linux: systemd-resolved's view of the default-route interface, else /etc/resolv.conf.
#include "core/files.h"
#include "network/dns_servers.h"

namespace pelloran::network {

std::string systemProgramPath(const std::string& name) {
  return name;
}

std::vector<std::string> CurrentResolvers(const core::Context& ctx) {
  return resolversLinux(ctx, ResolverSources{core::readWholeFile, runHidden});
}

}  // namespace pelloran::network
