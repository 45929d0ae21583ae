/*
 * Reports what the test environment is: whether only loopback is visible, whether the process runs
 * under Wine, and which namespace topology the runner passed in environment variables. run starts
 * a program and returns its exit code.
 */
#include "support/sandbox.h"

#include <cstdlib>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fstream>
#include <sys/wait.h>
#include <spawn.h>
extern char** environ;
#endif

namespace pelloran::testing {

#ifdef _WIN32
// Under Wine the whole test session is started inside a sealed namespace by the runner.
bool sealedNamespace() {
  const char* v = std::getenv("PELLORAN_SEALED");
  return v && std::string(v) == "1";
}
int run(const std::initializer_list<std::string>&) { return -1; }
bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#else
bool underWine() { return false; }
bool sealedNamespace() {
  // /proc/net follows the reader's namespace (unlike /sys/class/net).
  std::ifstream in("/proc/net/dev");
  std::string line;
  int interfaces = 0;
  bool onlyLo = true;
  while (std::getline(in, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Rows without a colon are headers; the name starts after the row's leading spaces.
    const auto start = line.find_first_not_of(' ');
    ++interfaces;
    if (line.substr(start, colon - start) != "lo") onlyLo = false;
  }
  // An unreadable file counts zero interfaces, so it gives false.
  return interfaces == 1 && onlyLo;
}

int run(const std::initializer_list<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  // A signal-killed child yields -1, as a failed spawn or wait does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

bool inTopology(Topology* out) {
  const char* home = std::getenv("PELLORAN_HOME_NS");
  const char* router = std::getenv("PELLORAN_ROUTER_NS");
  const char* homeIP = std::getenv("PELLORAN_HOME_IP");
  const char* gw = std::getenv("PELLORAN_GATEWAY_IP");
  // All four variables are required; out may be null to test for presence only.
  if (!home || !router || !homeIP || !gw) return false;
  if (out) *out = Topology{home, router, homeIP, gw};
  return true;
}

}  // namespace pelloran::testing
