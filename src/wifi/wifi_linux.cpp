// The WLAN seam on Linux: one generic-netlink conversation with nl80211 per client handle.
// Only dumps are sent (interfaces, cached scan results, stations), which need no privilege and
// never start a scan.
#include <linux/nl80211.h>
#include <netlink/genl/ctrl.h>
#include <netlink/genl/genl.h>
#include <netlink/msg.h>
#include <sys/socket.h>

#include <chrono>

#include "wifi/wlan_nl80211.h"

namespace pelloran::wifi {

namespace {

// The kernel answers dumps at once; these only stop a wedged socket from hanging a capture.
constexpr std::chrono::milliseconds kReceivePoll{250};
constexpr std::chrono::seconds kDumpLimit{2};

struct DumpState {
  const std::function<void(nlmsghdr*)>* each = nullptr;
  bool done = false;
  int error = 0;
};

int onValid(nl_msg* msg, void* arg) {
  (*static_cast<DumpState*>(arg)->each)(nlmsg_hdr(msg));
  return NL_OK;
}

int onFinish(nl_msg*, void* arg) {
  static_cast<DumpState*>(arg)->done = true;
  return NL_STOP;
}

int onError(sockaddr_nl*, nlmsgerr* err, void* arg) {
  auto* st = static_cast<DumpState*>(arg);
  st->error = err->error != 0 ? err->error : -1;
  st->done = true;
  return NL_STOP;
}

}  // namespace

// ---- one conversation ----

struct GenlConversation::State {
  nl_sock* sock = nullptr;
  int family = 0;
  bool broken = false;
  ~State() { nl_socket_free(sock); }
};

GenlConversation::GenlConversation(std::unique_ptr<State> st) : st_(std::move(st)) {}
GenlConversation::~GenlConversation() = default;

std::unique_ptr<GenlConversation> GenlConversation::open(const char* family) {
  auto st = std::make_unique<State>();
  st->sock = nl_socket_alloc();
  if (st->sock == nullptr || genl_connect(st->sock) < 0) return nullptr;
  const timeval poll{0, static_cast<suseconds_t>(
                            std::chrono::microseconds(kReceivePoll).count())};
  setsockopt(nl_socket_get_fd(st->sock), SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof(poll));
  nl_socket_enable_msg_peek(st->sock);  // scan dumps can outgrow the default receive buffer
  st->family = genl_ctrl_resolve(st->sock, family);
  if (st->family < 0) return nullptr;
  return std::unique_ptr<GenlConversation>(new GenlConversation(std::move(st)));
}

bool GenlConversation::dump(std::uint8_t cmd, std::uint16_t attr, std::uint32_t value,
                            const std::function<void(nlmsghdr*)>& each) {
  if (st_->broken) return false;
  nl_msg* msg = nlmsg_alloc();
  if (msg == nullptr) return false;
  const bool built =
      genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, st_->family, 0, NLM_F_DUMP, cmd, 0) != nullptr &&
      (attr == 0 || nla_put_u32(msg, attr, value) == 0);
  const bool sent = built && nl_send_auto(st_->sock, msg) >= 0;
  nlmsg_free(msg);
  if (!sent) return false;

  nl_cb* cb = nl_cb_alloc(NL_CB_DEFAULT);
  if (cb == nullptr) {
    st_->broken = true;  // the replies will never be read
    return false;
  }
  DumpState ds;
  ds.each = &each;
  nl_cb_set(cb, NL_CB_VALID, NL_CB_CUSTOM, onValid, &ds);
  nl_cb_set(cb, NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &ds);
  nl_cb_set(cb, NL_CB_ACK, NL_CB_CUSTOM, onFinish, &ds);
  nl_cb_err(cb, NL_CB_CUSTOM, onError, &ds);
  const auto limit = std::chrono::steady_clock::now() + kDumpLimit;
  int rc = 0;
  // A receive time-out comes back as 0 with nothing read; the loop then checks the limit.
  while (!ds.done && rc >= 0 && std::chrono::steady_clock::now() < limit)
    rc = nl_recvmsgs(st_->sock, cb);
  nl_cb_put(cb);
  // A refusal ends the exchange cleanly (libnl also reports it through rc); anything else
  // unfinished leaves replies in flight.
  if (!ds.done) {
    st_->broken = true;
    return false;
  }
  return ds.error == 0 && rc >= 0;
}

// ---- nl80211 over it ----

namespace {

class SocketSource final : public Nl80211Source {
 public:
  explicit SocketSource(std::unique_ptr<GenlConversation> c) : c_(std::move(c)) {}

  bool interfaces(std::vector<NlInterface>& out) override {
    return c_->dump(NL80211_CMD_GET_INTERFACE, 0, 0, [&](nlmsghdr* m) {
      if (auto i = parseInterfaceMessage(m)) out.push_back(std::move(*i));
    });
  }

  bool scanResults(std::uint32_t ifindex, std::vector<NlBss>& out) override {
    return c_->dump(NL80211_CMD_GET_SCAN, NL80211_ATTR_IFINDEX, ifindex, [&](nlmsghdr* m) {
      if (auto b = parseBssMessage(m)) out.push_back(std::move(*b));
    });
  }

  bool stations(std::uint32_t ifindex, std::vector<NlStation>& out) override {
    return c_->dump(NL80211_CMD_GET_STATION, NL80211_ATTR_IFINDEX, ifindex, [&](nlmsghdr* m) {
      if (auto s = parseStationMessage(m)) out.push_back(std::move(*s));
    });
  }

 private:
  std::unique_ptr<GenlConversation> c_;
};

}  // namespace

std::unique_ptr<Nl80211Source> openNl80211() {
  auto c = GenlConversation::open(NL80211_GENL_NAME);
  if (!c) return nullptr;
  return std::make_unique<SocketSource>(std::move(c));
}

WlanApi& platformWlanApi() {
  // Never destroyed, like the Windows binding: a late capture can never find it gone.
  static WlanApi* const api = makeNl80211Wlan(openNl80211).release();
  return *api;
}

}  // namespace pelloran::wifi
