#include "core/net.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/listeners.h"
#include "support/sandbox.h"
#include "support/timing.h"

namespace pelloran::core {
namespace {

using namespace std::chrono_literals;
using pelloran::testing::hangBound;
using pelloran::testing::Listener;

TEST(JoinHostPort, BracketsIPv6) {
  EXPECT_EQ(joinHostPort("10.0.0.1", 80), "10.0.0.1:80");
  EXPECT_EQ(joinHostPort("fe80::1", 443), "[fe80::1]:443");
}

TEST(TcpConnect, ConnectsToAListener) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::open("127.0.0.1", 0);
  const auto d = tcpConnect(Context::background(), "127.0.0.1", l.port(), 1s);
  EXPECT_FALSE(d.err) << d.err->message;
  EXPECT_TRUE(d.socket.valid());
}

TEST(TcpConnect, RefusalSaysConnectionRefused) {
  PELLORAN_REQUIRE_SEALED();
  const int port = Listener::unusedPort();
  const auto d = tcpConnect(Context::background(), "127.0.0.1", port, 1s);
  ASSERT_TRUE(d.err);
  EXPECT_EQ(d.err->message, "dial tcp 127.0.0.1:" + std::to_string(port) + ": connection refused");
}

TEST(TcpConnect, SilentPortTimesOutAtTheTimeout) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::silent("127.0.0.1");
  const auto start = Clock::now();
  const auto d = tcpConnect(Context::background(), "127.0.0.1", l.port(), 200ms);
  const auto took = Clock::now() - start;
  ASSERT_TRUE(d.err);
  EXPECT_NE(d.err->message.find("i/o timeout"), std::string::npos) << d.err->message;
  // No deadline passes early, so the lower bound holds however loaded the machine. Left to the
  // kernel, the connect would go on for minutes.
  EXPECT_GE(took, 200ms);
  EXPECT_LT(took, hangBound(200ms));
}

TEST(TcpConnect, CancellationEndsAConnectInProgress) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::silent("127.0.0.1");
  auto [ctx, cancel] = withTimeout(Context::background(), 100ms);
  const auto start = Clock::now();
  const auto d = tcpConnect(ctx, "127.0.0.1", l.port(), 10s);
  ASSERT_TRUE(d.err);
  EXPECT_NE(d.err->message.find(kDeadlineExceeded), std::string::npos) << d.err->message;
  // Well short of the connect's own 10 s, which a connect deaf to its context would wait out.
  EXPECT_LT(Clock::now() - start, hangBound(100ms));
}

TEST(TcpConnect, HostNamesResolveWithinTheTimeout) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::open("127.0.0.1", 0);
  const auto d = tcpConnect(Context::background(), "localhost", l.port(), 2s);
  EXPECT_FALSE(d.err) << d.err->message;
}

TEST(Udp, ReceiveEndsAtItsDeadline) {
  PELLORAN_REQUIRE_SEALED();
  auto d = udpConnect("127.0.0.1", Listener::unusedPort());
  ASSERT_FALSE(d.err);
  char buf[16];
  const auto start = Clock::now();
  const auto r = recvWithDeadline(Context::background(), d.socket, buf, sizeof buf,
                                  Clock::now() + 100ms);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, "read: i/o timeout");
  EXPECT_GE(Clock::now() - start, 100ms);
}

TEST(Udp, RejectsHostNames) { EXPECT_TRUE(udpConnect("localhost", 53).err); }

// The C library's resolver also reads octal, hexadecimal and shortened forms as IPv4 addresses
// (010.000.000.001 would be 8.0.0.1); only dotted decimal is an address here.
TEST(NumericAddresses, DottedDecimalOnly) {
  struct Case {
    const char* text;
    bool numeric;
  };
  for (const auto& c : std::vector<Case>{
           {"127.0.0.1", true},
           {"0.0.0.0", true},
           {"255.255.255.255", true},
           {"::1", true},
           {"0177.0.0.2", false},
           {"127.2", false},
           {"0x7f.0.0.2", false},
           {"010.000.000.001", false},
           {"127.0.0.01", false},
           {"2130706434", false},
           {"256.0.0.1", false},
           {"1.2.3.4.", false},
           {"", false},
       }) {
    EXPECT_EQ(isNumericIP(c.text), c.numeric) << c.text;
    if (!c.numeric) {
      EXPECT_TRUE(udpConnect(c.text, 53).err) << c.text;
    }
  }
  EXPECT_FALSE(udpConnect("127.0.0.1", 53).err);
}

TEST(TcpConnect, OtherNumericFormsAreNotNames) {
  PELLORAN_REQUIRE_SEALED();
  Listener l = Listener::open("127.0.0.1", 0);
  for (const char* text : {"0177.0.0.1", "127.1", "0x7f.0.0.1", "0x7f000001", "2130706433"}) {
    const auto d = tcpConnect(Context::background(), text, l.port(), 1s);
    ASSERT_TRUE(d.err) << text;
    EXPECT_NE(d.err->message.find("no such host"), std::string::npos) << d.err->message;
  }
}

TEST(Udp, ConnectedSocketHearsOnlyItsPeerAndARefusal) {
  PELLORAN_REQUIRE_SEALED();
  Dialed peer = udpBind("127.0.0.1", 0), stranger = udpBind("127.0.0.1", 0);
  ASSERT_FALSE(peer.err);
  ASSERT_FALSE(stranger.err);
  Dialed c = udpConnect("127.0.0.1", localPort(peer.socket));
  ASSERT_FALSE(c.err);
  ASSERT_EQ(sendDatagram(c.socket, "ping"), IOStatus::Done);
  char buf[64];
  ASSERT_TRUE(waitIO(Context::background(), peer.socket, false, Clock::now() + 10s).readable);
  const Datagram asked = recvFrom(peer.socket, buf, sizeof buf);
  ASSERT_EQ(asked.status, IOStatus::Done);
  EXPECT_EQ(std::string(buf, asked.size), "ping");
  // The stranger's datagram goes first; only the peer's is heard.
  ASSERT_EQ(sendTo(stranger.socket, asked.from, "stray"), IOStatus::Done);
  ASSERT_EQ(sendTo(peer.socket, asked.from, "pong"), IOStatus::Done);
  const Socket* both[] = {&stranger.socket, &c.socket};
  ASSERT_TRUE(waitIO(Context::background(), both, false, Clock::now() + 10s).readable);
  const Datagram got = recvDatagram(c.socket, buf, sizeof buf);
  ASSERT_EQ(got.status, IOStatus::Done);
  EXPECT_EQ(std::string(buf, got.size), "pong");
  EXPECT_EQ(recvDatagram(c.socket, buf, sizeof buf).status, IOStatus::WouldBlock);
}

TEST(Udp, IPv6PeersOnLoopbackAndLinkLocalWithTheirZone) {
  PELLORAN_REQUIRE_SEALED();
  // A link-local address means something only with its interface: the zone, by name or by index,
  // is what lets a datagram out. Loopback takes one inside the sealed namespace.
  const bool linkLocal =
      !pelloran::testing::underWine() &&
      pelloran::testing::run({"ip", "-6", "addr", "add", "fe80::53/64", "dev", "lo", "nodad"}) == 0;
  std::vector<std::string> servers = {"::1"};
  if (linkLocal) {
    servers.push_back("fe80::53%lo");
    servers.push_back("fe80::53%1");  // lo is the namespace's first interface
  }
  for (const std::string& ip : servers) {
    SCOPED_TRACE(ip);
    Dialed peer = udpBind(ip, 0);
    ASSERT_FALSE(peer.err) << peer.err->message;
    ASSERT_NE(localPort(peer.socket), 0);
    Dialed c = udpConnect(ip, localPort(peer.socket));
    ASSERT_FALSE(c.err) << c.err->message;
    ASSERT_EQ(sendDatagram(c.socket, "ping"), IOStatus::Done);
    char buf[64];
    ASSERT_TRUE(waitIO(Context::background(), peer.socket, false, Clock::now() + 10s).readable);
    const Datagram asked = recvFrom(peer.socket, buf, sizeof buf);
    ASSERT_EQ(asked.status, IOStatus::Done);
    EXPECT_EQ(std::string(buf, asked.size), "ping");
    // The sender as text that reaches it again.
    ASSERT_EQ(sendTo(peer.socket, asked.from, "pong"), IOStatus::Done);
    ASSERT_TRUE(waitIO(Context::background(), c.socket, false, Clock::now() + 10s).readable);
    const Datagram got = recvDatagram(c.socket, buf, sizeof buf);
    ASSERT_EQ(got.status, IOStatus::Done);
    EXPECT_EQ(std::string(buf, got.size), "pong");
  }
  if (linkLocal) {
    // Without its zone, or with one that names no interface, it cannot be reached.
    for (const char* ip : {"fe80::53", "fe80::53%nosuchif"}) {
      Dialed c = udpConnect(ip, 53);
      EXPECT_TRUE(c.err || sendDatagram(c.socket, "ping") != IOStatus::Done) << ip;
    }
  }
  // Texts that are no address, in either family.
  for (const char* ip : {"1:2", "ab:cd", "::1::", "[::1]", "1::2::3%lo"}) {
    EXPECT_TRUE(udpConnect(ip, 53).err) << ip;
    EXPECT_TRUE(udpBind(ip, 0).err) << ip;
  }
}

TEST(Udp, ConnectedSocketHearsThatNothingListens) {
  PELLORAN_REQUIRE_SEALED();
  Dialed c = udpConnect("127.0.0.1", Listener::unusedPort());
  ASSERT_FALSE(c.err);
  ASSERT_EQ(sendDatagram(c.socket, "ping"), IOStatus::Done);
  char buf[16];
  if (pelloran::testing::underWine()) {
    // Wine passes the refusal on from the second datagram on, to a receive that follows it at
    // once (a wait in between only wakes the socket, and the receive then finds nothing).
    ASSERT_EQ(sendDatagram(c.socket, "ping"), IOStatus::Done);
    EXPECT_EQ(recvDatagram(c.socket, buf, sizeof buf).status, IOStatus::Refused);
    return;
  }
  ASSERT_TRUE(waitIO(Context::background(), c.socket, false, Clock::now() + 10s).readable);
  EXPECT_EQ(recvDatagram(c.socket, buf, sizeof buf).status, IOStatus::Refused);
}

}  // namespace
}  // namespace pelloran::core
