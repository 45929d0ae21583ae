// Guards for tests that touch a network stack: they only run where nothing can leave.
#pragma once

#include <initializer_list>
#include <string>

namespace pelloran::testing {

// True inside a network namespace whose only interface is loopback (scripts/sandbox-run).
bool sealedNamespace();

// True when the Windows build runs under Wine (never elsewhere).
bool underWine();

// The home/router layout of scripts/netns-topology, when the test runs inside it.
struct Topology {
  std::string homeNs, routerNs, homeIP, gatewayIP;
};
bool inTopology(Topology* out);

// Runs a shell-free command line (argv) and returns its exit status; for test set-up only.
int run(const std::initializer_list<std::string>& argv);

}  // namespace pelloran::testing

#define PELLORAN_REQUIRE_SEALED()                                                      \
  do {                                                                                 \
    if (!::pelloran::testing::sealedNamespace())                                       \
      GTEST_SKIP() << "needs a sealed network namespace (scripts/sandbox-run)";        \
  } while (0)
