// The PTR batch: one socket, one question per address, replies matched by ID, server and
// question, a failing server's questions passed on, one re-send halfway.
#include "lanscan/reverse_dns.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <random>

#include "core/dns_wire.h"
#include "lanscan/helpers.h"

namespace pelloran::lanscan {
namespace {

using core::Clock;

// Without a deadline there is no halfway; the re-send comes this long after the first sends.
constexpr std::chrono::milliseconds kResendWithoutDeadline{500};

struct Question {
  std::uint8_t queued = 0;  // servers it is (or is to be) sent to, one bit each
  std::uint8_t sent = 0;    // servers it went to: the only ones whose replies count
  std::uint8_t failed = 0;  // servers that could not answer it
  std::uint8_t next = 1;    // the next server to pass it to
  bool settled = false;
};

struct Send {
  std::size_t question;
  std::uint8_t server;
};

class Batch {
 public:
  Batch(const core::Context& ctx, std::vector<core::Peer> servers,
        const std::vector<std::string>& ips, const PTRReport& report)
      : ctx_(ctx), servers_(std::move(servers)), ips_(ips), report_(report),
        questions_(ips.size()), base_(static_cast<std::uint16_t>(std::random_device{}())) {}

  void run() {
    core::Dialed d = core::udpBind("0.0.0.0", 0, kPTRReceiveBufferBytes);
    for (std::size_t i = 0; i < ips_.size(); ++i) {
      if (!d.err && i < kMaxPTRQuestions && !ptrQuestionName(ips_[i]).empty())
        queue(i, 0);
      else
        settle(i, {});
    }
    if (d.err) return;
    socket_ = std::move(d.socket);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = ctx_.deadline().value_or(Clock::time_point::max());
    const Clock::time_point resendAt =
        ctx_.deadline() ? start + (end - start) / 2 : start + kResendWithoutDeadline;
    bool resent = false;
    while (open_ > 0 && !ctx_.done()) {
      if (!resent && Clock::now() >= resendAt) {
        resendOpen();
        resent = true;
      }
      const bool blocked = sendBurst();
      if (!readAll()) return;
      if (!sends_.empty() && !blocked) continue;
      const auto ready = core::waitIO(ctx_, socket_, !sends_.empty(), resent ? end : resendAt);
      if (ready.err) return;
    }
  }

 private:
  std::uint16_t idOf(std::size_t i) const { return static_cast<std::uint16_t>(base_ + i); }
  std::string queryFor(std::size_t i) const {
    return core::buildDNSQuery(idOf(i), ptrQuestionName(ips_[i]), core::kDNSTypePTR);
  }

  void queue(std::size_t i, std::uint8_t server) {
    questions_[i].queued |= static_cast<std::uint8_t>(1u << server);
    sends_.push_back({i, server});
  }

  void settle(std::size_t i, std::vector<std::string> names) {
    questions_[i].settled = true;
    --open_;
    report_(i, std::move(names));
  }

  // The server could not answer (or we could not reach it): the next one may.
  void fail(std::size_t i, std::uint8_t server) {
    Question& q = questions_[i];
    q.failed |= static_cast<std::uint8_t>(1u << server);
    if (q.next < servers_.size()) {
      queue(i, q.next++);
    } else if ((q.failed & q.queued) == q.queued) {
      settle(i, {});
    }
  }

  void resendOpen() {
    for (std::size_t i = 0; i < questions_.size(); ++i) {
      Question& q = questions_[i];
      if (q.settled) continue;
      queue(i, q.next < servers_.size() ? q.next++ : 0);
    }
  }

  // Sends up to a burst of the queued questions; true when the socket could take no more.
  bool sendBurst() {
    for (std::size_t n = 0; n < kPTRSendBurst && !sends_.empty(); ++n) {
      const Send s = sends_.front();
      Question& q = questions_[s.question];
      if (q.settled) {
        sends_.pop_front();
        continue;
      }
      const core::IOStatus st = core::sendTo(socket_, servers_[s.server], queryFor(s.question));
      if (st == core::IOStatus::WouldBlock) return true;
      sends_.pop_front();
      if (st == core::IOStatus::Done)
        q.sent |= static_cast<std::uint8_t>(1u << s.server);
      else
        fail(s.question, s.server);
    }
    return false;
  }

  // Reads every datagram waiting; false when the socket fails.
  bool readAll() {
    char buf[kPTRReplyBytes];
    for (;;) {
      const core::Datagram d = core::recvFrom(socket_, buf, sizeof buf);
      if (d.status == core::IOStatus::WouldBlock) return true;
      if (d.status == core::IOStatus::Failed) return false;
      take(std::string_view(buf, d.size), d.from);
    }
  }

  void take(std::string_view reply, const core::Peer& from) {
    if (reply.size() < core::kDNSHeaderSize) return;
    const auto id = static_cast<std::uint16_t>(static_cast<unsigned char>(reply[0]) << 8 |
                                               static_cast<unsigned char>(reply[1]));
    const std::size_t i = static_cast<std::uint16_t>(id - base_);
    if (i >= questions_.size() || questions_[i].settled) return;
    const Question& q = questions_[i];
    std::size_t server = 0;
    while (server < servers_.size() &&
           !((q.sent >> server & 1u) != 0 && servers_[server] == from))
      ++server;
    if (server == servers_.size()) return;  // not from a server we asked
    PTRReply r = readPTRReply(queryFor(i), reply);
    if (r.kind == PTRReply::Answered) settle(i, std::move(r.names));
    if (r.kind == PTRReply::Failed) fail(i, static_cast<std::uint8_t>(server));
  }

  core::Context ctx_;
  std::vector<core::Peer> servers_;
  const std::vector<std::string>& ips_;
  const PTRReport& report_;
  std::vector<Question> questions_;
  std::size_t open_ = questions_.size();
  std::deque<Send> sends_;
  // IDs run on from a random start: distinct for every question in flight.
  std::uint16_t base_;
  core::Socket socket_;
};

}  // namespace

std::string ptrQuestionName(std::string_view ip) {
  const auto octets = parseIPv4(ip);
  if (!octets) return {};
  std::string name;
  for (auto it = octets->rbegin(); it != octets->rend(); ++it)
    name += std::to_string(*it) + ".";
  return name + "in-addr.arpa.";
}

PTRReply readPTRReply(std::string_view query, std::string_view reply) {
  PTRReply r;
  if (!core::isDNSResponseTo(query, reply)) return r;
  switch (core::dnsRcode(reply)) {
    case 0:  // NOERROR
      r.names = core::dnsAnswerNames(reply, core::kDNSTypePTR);
      r.kind = PTRReply::Answered;
      break;
    case 3:  // NXDOMAIN: no name, and no other server would give one
      r.kind = PTRReply::Answered;
      break;
    default:
      r.kind = PTRReply::Failed;
  }
  return r;
}

void lookUpPTRs(const core::Context& ctx, const std::vector<core::Peer>& servers,
                const std::vector<std::string>& ips, const PTRReport& report) {
  std::vector<core::Peer> unique;
  for (const core::Peer& s : servers)
    if (unique.size() < kMaxDNSServers && std::find(unique.begin(), unique.end(), s) == unique.end())
      unique.push_back(s);
  if (unique.empty()) {
    for (std::size_t i = 0; i < ips.size(); ++i) report(i, {});
    return;
  }
  Batch(ctx, std::move(unique), ips, report).run();
}

}  // namespace pelloran::lanscan
