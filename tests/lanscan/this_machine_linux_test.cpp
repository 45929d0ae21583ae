// This machine's interfaces and name through the real system calls, in the test's own namespace.
#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <string>

#include "lanscan/this_machine.h"
#include "support/sandbox.h"

namespace pelloran::lanscan {
namespace {

TEST(LinuxThisMachine, NameIsTheNodeName) {
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(machineHostName(), u.nodename);
}

TEST(LinuxThisMachine, LoopbackIsNeverAnOwnInterface) {
  PELLORAN_REQUIRE_SEALED();
  // The sealed namespace has loopback alone, up.
  EXPECT_TRUE(ownInterfaces().empty());
}

}  // namespace
}  // namespace pelloran::lanscan
