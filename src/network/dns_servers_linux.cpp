// Linux: systemd-resolved's view of the default-route interface, else /etc/resolv.conf.
#include <fstream>
#include <sstream>

#include "network/dns_servers.h"

namespace pelloran::network {
namespace {

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

std::string systemProgramPath(const std::string& name) {
  return name;
}

std::vector<std::string> CurrentResolvers(const core::Context& ctx) {
  return resolversLinux(ctx, ResolverSources{readWholeFile, runHidden});
}

}  // namespace pelloran::network
