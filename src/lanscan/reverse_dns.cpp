// The PTR batch: a connected socket per server, one question per address, each with a random ID,
// a window of questions awaiting answers per server, failed questions passed on or retried
// later, one re-send halfway.
#include "lanscan/reverse_dns.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <numeric>
#include <queue>
#include <random>

#include "core/dns_wire.h"
#include "lanscan/helpers.h"

namespace pelloran::lanscan {
namespace {

using core::Clock;
using Millis = std::chrono::milliseconds;

// Without a deadline there is no halfway; the re-send comes this long after the first sends.
constexpr Millis kResendWithoutDeadline{500};
constexpr std::uint32_t kNoQuestion = ~std::uint32_t{0};
constexpr std::size_t kIDs = 65536;
// Datagrams read between looks at the context, so even costly ones cannot hold the batch long.
constexpr std::size_t kPTRReadsPerClockLook = 16;

std::uint8_t bit(std::size_t server) {
  return static_cast<std::uint8_t>(1u << server);
}

struct Question {
  std::string query;         // empty until the question is first queued
  std::uint8_t queued = 0;   // servers it is (or was) to be sent to in this round, one bit each
  std::uint8_t sent = 0;     // servers it went to: the only ones whose replies count
  std::uint8_t failed = 0;   // servers that could not answer it in this round
  std::uint8_t holding = 0;  // servers in whose window it holds a place
  std::uint8_t next = 1;     // the next server to pass it to
  std::uint8_t retries = 0;
  std::uint8_t waiting = 0;  // sends of it queued or put off, not yet made
  bool settled = false;
  std::array<Clock::time_point, kMaxDNSServers> heldUntil{};
};

struct Server {
  core::Socket socket;
  std::deque<std::size_t> queue;  // questions to send, in order
  std::size_t holding = 0;        // questions awaiting its answer within the window
  bool down = false;              // nothing listens there, or its socket failed
  // Sends due by the schedule that has the queue out by the pace time, window or not (so a
  // silent server, or a loop that wakes late, still gets every question in time).
  double due = 0;
  Clock::time_point pacedAt{};  // when `due` was last brought up to date
  std::size_t sentSinceRead = 0;
};

// A time and what falls due then; the earliest first in a priority queue.
struct Due {
  Clock::time_point at;
  std::size_t question;
  std::size_t server;
  bool operator>(const Due& o) const { return at > o.at; }
};
using DueQueue = std::priority_queue<Due, std::vector<Due>, std::greater<>>;

class Batch {
 public:
  Batch(const core::Context& ctx, const std::vector<core::Peer>& peers,
        const std::vector<std::string>& ips, const PTRReport& report, PTRBatchCounts& counts)
      : ctx_(ctx),
        ips_(ips),
        report_(report),
        counts_(counts),
        questions_(ips.size()),
        idOwner_(kIDs, kNoQuestion),
        ids_(kIDs) {
    for (const core::Peer& p : peers) {
      core::Dialed d = core::udpConnect(p.ip, p.port, kPTRReceiveBufferBytes);
      servers_.push_back({std::move(d.socket), {}, 0, d.err.has_value()});
    }
    std::iota(ids_.begin(), ids_.end(), std::uint16_t{0});
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device()};
    random_.seed(seed);
  }

  void run() {
    for (std::size_t i = 0; i < ips_.size(); ++i) {
      const std::string name = ptrQuestionName(ips_[i]);
      if (i < kMaxPTRQuestions && !name.empty()) {
        questions_[i].query = core::buildDNSQuery(takeID(i), name, core::kDNSTypePTR);
        if (!questions_[i].query.empty()) {
          queue(i, 0);
          continue;
        }
      }
      settle(i, {});
    }
    for (std::size_t s = 0; s < servers_.size(); ++s)
      if (servers_[s].down) serverDown(s);
    const Clock::time_point start = Clock::now();
    end_ = ctx_.deadline().value_or(Clock::time_point::max());
    const Clock::duration span = ctx_.deadline() ? (end_ - start) / 2 : kResendWithoutDeadline;
    const Clock::time_point resendAt = start + span;
    paceBy_ = resendAt;
    for (Server& srv : servers_) srv.pacedAt = start;
    bool resent = false;
    while (open_ > 0 && !ctx_.done()) {
      const Clock::time_point now = Clock::now();
      if (!resent && now >= resendAt) {
        resendOpen();
        resent = true;
        paceBy_ = resendAt + span / 2;
      }
      releaseHeld(now);
      startRetries(now);
      const bool blocked = sendAll();
      const bool unread = readAll();
      if (open_ == 0 || unread || (!blocked && canSend())) continue;
      const Clock::time_point wake = std::min({nextWake(), resent ? end_ : resendAt});
      const auto live = liveSockets();
      if (live.empty() || core::waitIO(ctx_, live, blocked, wake).err) return;
    }
  }

 private:
  // A random ID not taken by any earlier question of the batch (a partial shuffle of all IDs).
  std::uint16_t takeID(std::size_t i) {
    std::uniform_int_distribution<std::size_t> pick(i, kIDs - 1);
    std::swap(ids_[i], ids_[pick(random_)]);
    idOwner_[ids_[i]] = static_cast<std::uint32_t>(i);
    return ids_[i];
  }

  // The sockets of the servers that are up; a down one's socket is closed.
  std::vector<const core::Socket*> liveSockets() const {
    std::vector<const core::Socket*> live;
    for (const Server& srv : servers_)
      if (!srv.down) live.push_back(&srv.socket);
    return live;
  }

  void queue(std::size_t i, std::size_t server) {
    questions_[i].queued |= bit(server);
    ++questions_[i].waiting;
    servers_[server].queue.push_back(i);
  }

  void settle(std::size_t i, std::vector<std::string> names) {
    Question& q = questions_[i];
    for (std::size_t s = 0; s < servers_.size(); ++s) release(i, s);
    q.settled = true;
    --open_;
    report_(i, std::move(names));
  }

  // Frees the question's place in the server's window.
  void release(std::size_t i, std::size_t server) {
    Question& q = questions_[i];
    if ((q.holding & bit(server)) == 0) return;
    q.holding &= static_cast<std::uint8_t>(~bit(server));
    --servers_[server].holding;
  }

  // The server could not answer it (or cannot be reached): the next one may; once every server
  // it was put to has failed, it is asked again later.
  void fail(std::size_t i, std::size_t server) {
    Question& q = questions_[i];
    if (q.settled) return;
    release(i, server);
    q.failed |= bit(server);
    if (passOn(i)) return;
    if ((q.failed & q.queued) != q.queued || q.waiting > 0) return;
    const std::size_t retryTo = upServerFor(q.retries);
    if (q.retries >= kPTRRetries || retryTo == servers_.size()) {
      settle(i, {});
      return;
    }
    const Clock::duration wait = kPTRRetryAfter * (1 << q.retries);
    ++q.retries;
    q.failed = q.queued = 0;
    ++q.waiting;
    retries_.push({Clock::now() + wait, i, retryTo});
  }

  // Queues the question for the next server up that it has not been passed to; false when none
  // is left.
  bool passOn(std::size_t i) {
    Question& q = questions_[i];
    while (q.next < servers_.size() && servers_[q.next].down) ++q.next;
    if (q.next == servers_.size()) return false;
    queue(i, q.next++);
    return true;
  }

  // A server that is up, taking turns by `turn`; servers_.size() when none is.
  std::size_t upServerFor(std::size_t turn) const {
    for (std::size_t k = 0; k < servers_.size(); ++k) {
      const std::size_t s = (turn + k) % servers_.size();
      if (!servers_[s].down) return s;
    }
    return servers_.size();
  }

  // Nothing listens at the server (or its socket failed): every question put to it fails there.
  void serverDown(std::size_t server) {
    Server& srv = servers_[server];
    srv.down = true;
    srv.socket.close();
    for (const std::size_t i : srv.queue) --questions_[i].waiting;
    srv.queue.clear();
    for (std::size_t i = 0; i < questions_.size(); ++i)
      if ((questions_[i].queued & bit(server)) != 0 && (questions_[i].failed & bit(server)) == 0)
        fail(i, server);
  }

  void startRetries(Clock::time_point now) {
    while (!retries_.empty() && retries_.top().at <= now) {
      const Due d = retries_.top();
      retries_.pop();
      Question& q = questions_[d.question];
      --q.waiting;
      if (q.settled) continue;
      const std::size_t s = upServerFor(d.server);
      if (s == servers_.size()) {
        settle(d.question, {});
        continue;
      }
      queue(d.question, s);
    }
  }

  // Gives up waiting (for the window's sake) on questions whose place has been held too long.
  void releaseHeld(Clock::time_point now) {
    while (!held_.empty() && held_.top().at <= now) {
      const Due d = held_.top();
      held_.pop();
      if (questions_[d.question].heldUntil[d.server] == d.at) release(d.question, d.server);
    }
  }

  Clock::time_point nextWake() const {
    Clock::time_point t = Clock::time_point::max();
    if (!held_.empty()) t = held_.top().at;
    if (!retries_.empty()) t = std::min(t, retries_.top().at);
    for (const Server& srv : servers_) t = std::min(t, nextDue(srv));
    return t;
  }

  // Brings the server's due sends up to date: its queue spread evenly until paceBy_.
  void pace(Server& srv, Clock::time_point now) const {
    if (now >= paceBy_) {
      srv.due = static_cast<double>(srv.queue.size());
    } else if (now > srv.pacedAt) {
      const auto queued = static_cast<double>(srv.queue.size());
      srv.due = std::min(
          queued, srv.due + queued * std::chrono::duration<double>(now - srv.pacedAt).count() /
                                std::chrono::duration<double>(paceBy_ - srv.pacedAt).count());
    }
    srv.pacedAt = now;
  }

  // When the server's next send falls due by the schedule; max() when none waits for it.
  Clock::time_point nextDue(const Server& srv) const {
    if (srv.down || srv.queue.empty() || srv.holding < kPTRWindow || srv.due >= 1)
      return Clock::time_point::max();
    if (srv.pacedAt >= paceBy_) return srv.pacedAt;
    const auto perSend = (paceBy_ - srv.pacedAt) / srv.queue.size();
    return srv.pacedAt + std::chrono::duration_cast<Clock::duration>(perSend * (1 - srv.due)) +
           Millis{1};
  }

  // Whether a server has questions to send and room for them.
  bool canSend() const {
    return std::any_of(servers_.begin(), servers_.end(), [](const Server& srv) {
      return !srv.down && !srv.queue.empty() && (srv.holding < kPTRWindow || srv.due >= 1);
    });
  }

  // Sends what the servers' windows have room for, or their schedules call for, a burst at most
  // to each; true when a socket could take no more.
  bool sendAll() {
    bool blocked = false;
    const Clock::time_point now = Clock::now();
    for (std::size_t s = 0; s < servers_.size(); ++s) {
      Server& srv = servers_[s];
      pace(srv, now);
      // Only sends count towards the burst: questions settled while queued cost nothing.
      for (std::size_t sent = 0; !srv.down && !srv.queue.empty();) {
        const std::size_t i = srv.queue.front();
        Question& q = questions_[i];
        if (q.settled) {
          srv.queue.pop_front();
          --q.waiting;
          continue;
        }
        if ((srv.holding >= kPTRWindow && srv.due < 1) || sent >= kPTRSendBurst) break;
        ++sent;
        const core::IOStatus st = core::sendDatagram(srv.socket, q.query);
        if (st != core::IOStatus::WouldBlock) {
          ++counts_.sent;
          counts_.largestTurn = std::max(counts_.largestTurn, ++srv.sentSinceRead);
        }
        if (st == core::IOStatus::WouldBlock) {
          blocked = true;
          break;
        }
        srv.queue.pop_front();
        --q.waiting;
        srv.due = std::max(0.0, srv.due - 1);
        if (st == core::IOStatus::Done) {
          release(i, s);  // a place it still held from an earlier send
          q.sent |= bit(s);
          q.holding |= bit(s);
          ++srv.holding;
          q.heldUntil[s] = now + kPTRSlotHold;
          held_.push({q.heldUntil[s], i, s});
        } else if (st == core::IOStatus::Refused) {
          serverDown(s);
        } else {
          fail(i, s);
        }
      }
    }
    return blocked;
  }

  // Reads a burst of the datagrams waiting from each server; whether any has more to read.
  bool readAll() {
    char buf[kPTRReplyBytes];
    bool more = false;
    for (Server& srv : servers_) srv.sentSinceRead = 0;
    for (std::size_t s = 0; s < servers_.size() && open_ > 0; ++s) {
      for (std::size_t n = 0; !servers_[s].down; ++n) {
        if (n == kPTRReadBurst || (n % kPTRReadsPerClockLook == 0 && ctx_.done())) {
          more = true;
          break;
        }
        const core::Datagram d = core::recvDatagram(servers_[s].socket, buf, sizeof buf);
        if (d.status == core::IOStatus::WouldBlock) break;
        if (d.status == core::IOStatus::Done) {
          take(std::string_view(buf, d.size), s);
        } else {
          serverDown(s);  // refused: nothing listens there; or the socket failed
        }
      }
    }
    return more;
  }

  void take(std::string_view reply, std::size_t server) {
    if (reply.size() < core::kDNSHeaderSize) return;
    const auto id = static_cast<std::uint16_t>(static_cast<unsigned char>(reply[0]) << 8 |
                                               static_cast<unsigned char>(reply[1]));
    const std::uint32_t i = idOwner_[id];
    if (i == kNoQuestion || questions_[i].settled || (questions_[i].sent & bit(server)) == 0)
      return;
    PTRReply r = readPTRReply(questions_[i].query, reply);
    if (r.kind == PTRReply::Answered) settle(i, std::move(r.names));
    if (r.kind == PTRReply::Failed) fail(i, server);
  }

  // Halfway: each question still unanswered goes once more to a server that has not failed it,
  // the next one when there is one. Questions not yet sent, or waiting to be asked again, wait.
  void resendOpen() {
    for (std::size_t i = 0; i < questions_.size(); ++i) {
      Question& q = questions_[i];
      if (q.settled || q.sent == 0 || q.waiting > 0 || passOn(i)) continue;
      for (std::size_t s = 0; s < servers_.size(); ++s) {
        if ((q.sent & bit(s)) != 0 && (q.failed & bit(s)) == 0 && !servers_[s].down) {
          queue(i, s);
          break;
        }
      }
    }
  }

  core::Context ctx_;
  const std::vector<std::string>& ips_;
  const PTRReport& report_;
  PTRBatchCounts& counts_;
  std::vector<Server> servers_;
  std::vector<Question> questions_;
  std::size_t open_ = questions_.size();
  std::vector<std::uint32_t> idOwner_;  // by ID
  std::vector<std::uint16_t> ids_;      // IDs handed out first, the rest after
  std::mt19937 random_;
  DueQueue held_;     // when questions give up their place in a window
  DueQueue retries_;  // when failed questions are asked again
  Clock::time_point end_, paceBy_;
};

}  // namespace

std::string ptrQuestionName(std::string_view ip) {
  const auto octets = parseIPv4(ip);
  if (!octets) return {};
  std::string name;
  for (auto it = octets->rbegin(); it != octets->rend(); ++it) name += std::to_string(*it) + ".";
  return name + "in-addr.arpa.";
}

PTRReply readPTRReply(std::string_view query, std::string_view reply) {
  PTRReply r;
  if (!core::isDNSResponseTo(query, reply)) return r;
  switch (core::dnsRcode(reply)) {
    case 0:  // NOERROR
      r.names = core::dnsAnswerNames(reply, core::kDNSTypePTR);
      // Cut short without a name: the name may be in what was cut. No name from a server that
      // neither recursed nor holds the zone: it did not look (glibc asks the next server too).
      r.kind =
          r.names.empty() && (core::dnsTruncated(reply) || !core::dnsRecursedOrAuthoritative(reply))
              ? PTRReply::Failed
              : PTRReply::Answered;
      break;
    case 3:  // NXDOMAIN: no name, and no other server would give one
      r.kind = PTRReply::Answered;
      break;
    default:
      r.kind = PTRReply::Failed;
  }
  return r;
}

std::string ipv6ServerAddress(const core::IPv6Bytes& address, std::uint32_t zone) {
  if (address == core::IPv6Bytes{}) return {};
  // fec0:0:0:ffff::1, ::2, ::3: placeholders, not servers.
  core::IPv6Bytes placeholder{0xfe, 0xc0, 0, 0, 0, 0, 0xff, 0xff};
  for (std::uint8_t last = 1; last <= 3; ++last) {
    placeholder[15] = last;
    if (address == placeholder) return {};
  }
  if (!core::isLinkLocalIPv6(address)) return core::ipv6Text(address);
  if (zone == 0) return {};
  return core::ipv6Text(address) + "%" + std::to_string(zone);
}

void lookUpPTRs(const core::Context& ctx, const std::vector<core::Peer>& servers,
                const std::vector<std::string>& ips, const PTRReport& report,
                PTRBatchCounts* counts) {
  PTRBatchCounts unused;
  std::vector<core::Peer> unique;
  for (const core::Peer& s : servers)
    if (unique.size() < kMaxDNSServers &&
        std::find(unique.begin(), unique.end(), s) == unique.end())
      unique.push_back(s);
  if (unique.empty()) {
    for (std::size_t i = 0; i < ips.size(); ++i) report(i, {});
    return;
  }
  Batch(ctx, unique, ips, report, counts ? *counts : unused).run();
}

}  // namespace pelloran::lanscan
