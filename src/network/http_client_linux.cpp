// HttpClient over libcurl's multi interface: the transfer is driven here in short slices so that
// a cancelled or expired context ends it promptly, and the multi handle keeps connections for
// the next request.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "network/http_client.h"

namespace pelloran::network {
namespace {

using core::Clock;

// Longest wait between two looks at the context.
constexpr std::chrono::milliseconds kSlice{50};
// Larger than libcurl's default so fast links are not limited by callback overhead.
constexpr long kReceiveBuffer = 256 * 1024;

void globalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* easy = nullptr;
  const StatusFn* onStatus = nullptr;
  const BodyFn* onBody = nullptr;
  int status = 0;
  bool declined = false;
};

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  const std::string_view line(data, len);
  if (line != "\r\n" && line != "\n") return len;
  long code = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
  // An interim answer (100 Continue) is followed by the real one.
  if (code < 200 || t->status != 0) return len;
  t->status = static_cast<int>(code);
  if (!(*t->onStatus)(t->status)) {
    t->declined = true;
    return 0;  // aborts the transfer before the body
  }
  return len;
}

size_t onData(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t len = size * n;
  (*t->onBody)(std::string_view(data, len));
  return len;
}

class CurlClient final : public HttpClient {
 public:
  explicit CurlClient(std::chrono::milliseconds timeout) : timeout_(timeout) {
    globalInit();
    multi_ = curl_multi_init();
    easy_ = curl_easy_init();
  }
  ~CurlClient() override {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
  }
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  HttpOutcome roundTrip(const core::Context& ctx, const HttpRequest& req, const StatusFn& onStatus,
                        const BodyFn& onBody) override {
    HttpOutcome out;
    if (!multi_ || !easy_) {
      out.err = core::fail("http client: libcurl could not be initialised");
      return out;
    }
    if (auto e = ctx.err()) {
      out.err = e;
      return out;
    }
    Transfer t{easy_, &onStatus, &onBody};
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_slist* headers = nullptr;
    for (const auto& [k, v] : req.headers)
      headers = curl_slist_append(headers, (k + ": " + v).c_str());
    // Left to itself libcurl offers a large body with "Expect: 100-continue" and holds it back
    // until the server answers or a second has passed; many servers never answer, and that
    // second would count against the upload's rate. An empty "Expect:" stops the header.
    if (req.method == "POST") headers = curl_slist_append(headers, "Expect:");
    if (auto e = configure(req, headers, t, errbuf)) {
      curl_slist_free_all(headers);
      out.err = e;
      return out;
    }
    const CURLcode rc = drive(ctx);
    curl_slist_free_all(headers);

    out.status = t.status;
    curl_off_t sent = 0;
    if (curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &sent) == CURLE_OK && sent > 0)
      out.bodySent = std::min(static_cast<std::uint64_t>(sent), std::uint64_t{req.bodySize});
    if (auto e = ctx.err()) {
      out.err = e;
    } else if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && t.declined)) {
      std::string msg = curl_easy_strerror(rc);
      if (errbuf[0] != '\0') msg += std::string(": ") + errbuf;
      out.err = core::Error{msg};
    }
    return out;
  }

 private:
  core::Failure configure(const HttpRequest& req, curl_slist* headers, Transfer& t, char* errbuf) {
    CURL* e = easy_;
    curl_easy_reset(e);  // keeps the connections in the multi handle
    curl_easy_setopt(e, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout_.count()));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    if (req.method == "GET") {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (req.method == "POST") {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.bodySize));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.body ? static_cast<const void*>(req.body) : "");
    } else {
      return core::fail("http client: unsupported method " + req.method);
    }
    return std::nullopt;
  }

  CURLcode drive(const core::Context& ctx) {
    if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLM* m = multi_;
    const auto id = ctx.onCancel([m] { curl_multi_wakeup(m); });
    CURLcode rc = CURLE_OK;
    bool finished = false;
    while (!finished) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        rc = CURLE_FAILED_INIT;
        break;
      }
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg == CURLMSG_DONE) {
          rc = msg->data.result;
          finished = true;
        }
      }
      if (finished || ctx.done()) break;
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(kSlice);
      if (auto r = core::remaining(ctx)) {
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*r));
      }
      curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }
    ctx.removeOnCancel(id);
    curl_multi_remove_handle(multi_, easy_);
    return rc;
  }

  std::chrono::milliseconds timeout_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpClient> newHttpClient(std::chrono::milliseconds timeout) {
  return std::make_unique<CurlClient>(timeout);
}

}  // namespace pelloran::network
