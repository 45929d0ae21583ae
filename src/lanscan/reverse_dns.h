// Reverse (PTR) questions for a whole neighbour list at once, over one UDP socket, to the DNS
// servers the system uses. Unlike the system resolver's look-up, a question that is never
// answered holds no thread: the list's length costs datagrams, not threads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/net.h"

namespace pelloran::lanscan {

inline constexpr int kDNSPort = 53;
// Servers asked, at most: as many as the system resolver itself reads.
inline constexpr std::size_t kMaxDNSServers = 3;
// Questions in flight on one socket, at most: each needs an ID of its own. Addresses past this
// are left to the system's look-up.
inline constexpr std::size_t kMaxPTRQuestions = 65536;
// Questions sent before the replies that have come in are read, so a burst of quick answers
// does not overflow the socket's buffer while we send.
inline constexpr std::size_t kPTRSendBurst = 64;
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
    Failed,    // the server could not answer (SERVFAIL, REFUSED, ...): another server may
    Answered,  // settled: the names (none for NXDOMAIN or an answer without a PTR record)
  } kind = Stray;
  std::vector<std::string> names;
};
PTRReply readPTRReply(std::string_view query, std::string_view reply);

// Called once for each address whose question is settled: with the answer's names, or with none
// when no server can answer it. Addresses still waiting when the look-ups end are not reported.
using PTRReport = std::function<void(std::size_t index, std::vector<std::string> names)>;

// Sends the question for every address in `ips` to the first server at once and reads replies
// until each question is settled or ctx ends. A server that fails a question passes it to the next
// one; halfway to ctx's deadline every question still open is sent once more, to the next server
// when there is one. A reply counts only from a server the question went to, with its ID and its
// question. The socket is closed before this returns. Blocks; call it off the waiting thread.
void lookUpPTRs(const core::Context& ctx, const std::vector<core::Peer>& servers,
                const std::vector<std::string>& ips, const PTRReport& report);

// ---- the platform's half: scan_windows.cpp / scan_linux.cpp ----
// The IPv4 DNS servers the system is configured with, on port kDNSPort; possibly none.
std::vector<core::Peer> systemDNSServers();

}  // namespace pelloran::lanscan
