// This machine's interfaces and name through the real system calls.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <string>

#include "lanscan/helpers.h"
#include "lanscan/this_machine.h"

namespace pelloran::lanscan {
namespace {

TEST(WindowsThisMachine, NameIsTheOneWinsockGives) {
  WSADATA data;
  ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
  char buf[256] = {};
  const int rc = gethostname(buf, sizeof buf - 1);
  WSACleanup();
  ASSERT_EQ(rc, 0);
  const std::string name = machineHostName();
  EXPECT_FALSE(name.empty());
  // Winsock's is the same name, in the ANSI code page: equal for an ASCII name.
  EXPECT_EQ(core::toLower(name), core::toLower(buf));
}

TEST(WindowsThisMachine, InterfacesAreUpIPv4WithTheirMACs) {
  for (const OwnInterface& i : ownInterfaces()) {
    SCOPED_TRACE(i.ip);
    ASSERT_TRUE(parseIPv4(i.ip).has_value());
    EXPECT_NE(i.ip.rfind("127.", 0), 0u);  // loopback is never an own row
    EXPECT_GE(i.prefixLength, 0);
    EXPECT_LE(i.prefixLength, 32);
    EXPECT_TRUE(i.mac.empty() || isColonMAC(i.mac)) << i.mac;
  }
}

}  // namespace
}  // namespace pelloran::lanscan
