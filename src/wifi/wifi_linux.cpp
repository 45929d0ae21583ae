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

class SocketSource final : public Nl80211Source {
 public:
  SocketSource(nl_sock* sock, int family) : sock_(sock), family_(family) {}
  SocketSource(const SocketSource&) = delete;
  SocketSource& operator=(const SocketSource&) = delete;
  ~SocketSource() override { nl_socket_free(sock_); }

  bool interfaces(std::vector<NlInterface>& out) override {
    return dump(NL80211_CMD_GET_INTERFACE, 0, [&](nlmsghdr* m) {
      if (auto i = parseInterfaceMessage(m)) out.push_back(std::move(*i));
    });
  }

  bool scanResults(std::uint32_t ifindex, std::vector<NlBss>& out) override {
    return dump(NL80211_CMD_GET_SCAN, ifindex, [&](nlmsghdr* m) {
      if (auto b = parseBssMessage(m)) out.push_back(std::move(*b));
    });
  }

  bool stations(std::uint32_t ifindex, std::vector<NlStation>& out) override {
    return dump(NL80211_CMD_GET_STATION, ifindex, [&](nlmsghdr* m) {
      if (auto s = parseStationMessage(m)) out.push_back(std::move(*s));
    });
  }

 private:
  // One request, then its replies up to the end of the dump, an error or the time limit.
  // ifindex 0 means "every interface".
  bool dump(std::uint8_t cmd, std::uint32_t ifindex, const std::function<void(nlmsghdr*)>& each) {
    if (broken_) return false;
    nl_msg* msg = nlmsg_alloc();
    if (msg == nullptr) return false;
    const bool built = genlmsg_put(msg, NL_AUTO_PORT, NL_AUTO_SEQ, family_, 0, NLM_F_DUMP, cmd, 0) &&
                       (ifindex == 0 || nla_put_u32(msg, NL80211_ATTR_IFINDEX, ifindex) == 0);
    const bool sent = built && nl_send_auto(sock_, msg) >= 0;
    nlmsg_free(msg);
    if (!sent) return false;

    nl_cb* cb = nl_cb_alloc(NL_CB_DEFAULT);
    if (cb == nullptr) return broken();
    DumpState st;
    st.each = &each;
    nl_cb_set(cb, NL_CB_VALID, NL_CB_CUSTOM, onValid, &st);
    nl_cb_set(cb, NL_CB_FINISH, NL_CB_CUSTOM, onFinish, &st);
    nl_cb_set(cb, NL_CB_ACK, NL_CB_CUSTOM, onFinish, &st);
    nl_cb_err(cb, NL_CB_CUSTOM, onError, &st);
    const auto limit = std::chrono::steady_clock::now() + kDumpLimit;
    int rc = 0;
    // A receive time-out comes back as 0 with nothing read; the loop then checks the limit.
    while (!st.done && rc >= 0 && std::chrono::steady_clock::now() < limit)
      rc = nl_recvmsgs(sock_, cb);
    nl_cb_put(cb);
    // Replies left unread would be taken for the next request's: drop the conversation.
    if (!st.done || rc < 0) return broken();
    return st.error == 0;
  }

  bool broken() {
    broken_ = true;
    return false;
  }

  nl_sock* sock_;
  int family_;
  bool broken_ = false;
};

}  // namespace

std::unique_ptr<Nl80211Source> openNl80211() {
  nl_sock* sock = nl_socket_alloc();
  if (sock == nullptr) return nullptr;
  if (genl_connect(sock) < 0) {
    nl_socket_free(sock);
    return nullptr;
  }
  const timeval poll{0, static_cast<suseconds_t>(
                            std::chrono::microseconds(kReceivePoll).count())};
  setsockopt(nl_socket_get_fd(sock), SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof(poll));
  nl_socket_enable_msg_peek(sock);  // scan dumps can outgrow the default receive buffer
  const int family = genl_ctrl_resolve(sock, NL80211_GENL_NAME);
  if (family < 0) {
    nl_socket_free(sock);
    return nullptr;
  }
  return std::make_unique<SocketSource>(sock, family);
}

WlanApi& platformWlanApi() {
  static const std::unique_ptr<WlanApi> api = makeNl80211Wlan(openNl80211);
  return *api;
}

}  // namespace pelloran::wifi
