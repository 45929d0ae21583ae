// Reverse (PTR) questions for a whole neighbour list, over one connected UDP socket per DNS
// server the system uses. Unlike the system resolver's look-up, a question that is never
// answered holds no thread: the list's length costs datagrams, not threads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/net.h"
#include "core/text.h"

namespace pelloran::lanscan {

inline constexpr int kDNSPort = 53;
// Servers asked, at most: as many as the system resolver itself reads.
inline constexpr std::size_t kMaxDNSServers = 3;
// Questions open at once, at most: each needs an ID of its own among them. Addresses past this
// are left to the system's look-up.
inline constexpr std::size_t kMaxPTRQuestions = 65536;
// Questions awaiting an answer from one server: a home router forwards only so many at once
// (dnsmasq: 150) and refuses the rest. Up to this many go out at once; the others as answers come
// back, or as the oldest are given up for lost, and at least at the even pace that has every
// question out by halfway (a silent server holds no question past its time).
inline constexpr std::size_t kPTRWindow = 100;
// The longest a question holds its place in a server's window without an answer.
inline constexpr std::chrono::milliseconds kPTRSlotHold{250};
// A question that every server failed (REFUSED, SERVFAIL: often a busy server) is asked again
// after this, doubled each time, at most kPTRRetries times.
inline constexpr std::chrono::milliseconds kPTRRetryAfter{50};
inline constexpr int kPTRRetries = 3;
// Questions sent, and datagrams read from one server, before the loop turns to the other work
// and looks at the clock: a flood of datagrams cannot hold it.
inline constexpr std::size_t kPTRSendBurst = 64;
inline constexpr std::size_t kPTRReadBurst = 256;
// Asked of the system for the replies that wait to be read (it may grant less).
inline constexpr int kPTRReceiveBufferBytes = 1 << 20;
// Read buffer: replies to a question without EDNS fit in 512 bytes; a longer one is cut.
inline constexpr std::size_t kPTRReplyBytes = 4096;

// "4.3.2.1.in-addr.arpa." for 1.2.3.4; empty when ip is not an IPv4 address.
std::string ptrQuestionName(std::string_view ip);

// What one datagram means for the question `query` (a PTR query from buildDNSQuery).
struct PTRReply {
  enum Kind {
    Stray,     // not a response to this question: ignored
    Failed,    // the server could not answer (SERVFAIL, REFUSED, a truncated reply without a
               // name, no name from a server that neither recursed nor is authoritative, ...):
               // another server may, or this one later
    Answered,  // settled: the names (none for NXDOMAIN or an answer without a PTR record)
  } kind = Stray;
  std::vector<std::string> names;
};
PTRReply readPTRReply(std::string_view query, std::string_view reply);

// Called once for each address whose question is settled: with the answer's names, or with none
// when no server can answer it. Addresses still waiting when the look-ups end are not reported.
using PTRReport = std::function<void(std::size_t index, std::vector<std::string> names)>;

// What a batch did, for benchmarks and tests: datagrams sent, and the most sent to one server
// between two turns at reading the replies (the loop's burst, kPTRSendBurst at most).
struct PTRBatchCounts {
  std::size_t sent = 0;
  std::size_t largestTurn = 0;
};

// Asks the PTR question for every address in `ips` over one connected socket per server and
// reads replies until each question is settled or ctx ends. Each question has its own random ID,
// distinct among those open. Questions go to the first server, at most kPTRWindow awaiting an
// answer there. A server that fails a question passes it to the next one; once every server has
// failed it, it is asked again later (kPTRRetryAfter), and settled with no name after kPTRRetries.
// A server where nothing listens fails all its questions at once. Halfway to ctx's deadline every
// question still unanswered is sent once more, to the next server when there is one, never to
// one that failed it. A reply counts only from a server the question went to, with its ID and its
// question. A server is IPv4 or IPv6, in any form a core::Peer takes; one that cannot be reached
// (no socket, a link-local address without its zone) fails its questions at once. The sockets
// are closed before this returns. Blocks; call it off the waiting thread.
void lookUpPTRs(const core::Context& ctx, const std::vector<core::Peer>& servers,
                const std::vector<std::string>& ips, const PTRReport& report,
                PTRBatchCounts* counts = nullptr);

// An IPv6 DNS server as the platform lists it (its address, and the index of the interface it is
// reached on; 0 for none), as a Peer's address text: a link-local one with "%index". Empty when
// it cannot be asked: the unspecified address, a link-local one without its interface, or one of
// the site-local fec0:0:0:ffff::1 to ::3 that Windows lists when no server is configured.
std::string ipv6ServerAddress(const core::IPv6Bytes& address, std::uint32_t zone);

// ---- the platform's half: scan_windows.cpp / scan_linux.cpp ----
// The DNS servers the system is configured with, IPv4 and IPv6 (a link-local one with its zone),
// on port kDNSPort; possibly none.
std::vector<core::Peer> systemDNSServers();

}  // namespace pelloran::lanscan
