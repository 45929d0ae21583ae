// HttpClient over WinHTTP in synchronous mode. One session per client keeps the connection pool,
// so the upload may reuse what the download opened. Each request's WinHTTP limits are set to the
// earlier of the overall time-out and the context's deadline, and a watcher thread closes the
// request handle when the context is cancelled, which makes the blocked WinHTTP call return.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/dll_search.h"
#include "core/win_text.h"
#include "network/http_client.h"

namespace pelloran::network {
namespace {

using core::Clock;

constexpr DWORD kReadPiece = 256 * 1024;
// The body goes out in pieces so that a server which stops taking it is noticed, and how much
// went out is known.
constexpr DWORD kWritePiece = 1024 * 1024;

// Texts for the codes a transfer meets most, for systems whose winhttp.dll carries no message
// table (Wine, for one).
const char* knownWinhttpText(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
      return "the operation timed out";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "the server name could not be resolved";
    case ERROR_WINHTTP_OPERATION_CANCELLED:
      return "the operation was cancelled";
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return "a connection with the server could not be established";
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return "the connection with the server was reset";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
      return "the server response could not be parsed";
    case ERROR_WINHTTP_SECURE_FAILURE:
      return "the server's certificate is not valid";
    default:
      return nullptr;
  }
}

std::string winhttpMessage(const char* what, DWORD code) {
  wchar_t* text = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = GetModuleHandleW(L"winhttp.dll");
  flags |= (code >= 12000 && code < 13000 && module) ? FORMAT_MESSAGE_FROM_HMODULE
                                                     : FORMAT_MESSAGE_FROM_SYSTEM;
  const DWORD n =
      FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string msg;
  if (n > 0 && text) msg = core::narrow(std::wstring(text, n));
  if (text) LocalFree(text);
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ')) {
    msg.pop_back();
  }
  if (msg.empty()) {
    const char* known = knownWinhttpText(code);
    msg = known ? known : "error " + std::to_string(code);
  }
  return std::string(what) + ": " + msg;
}

class InternetHandle {
 public:
  explicit InternetHandle(HINTERNET h = nullptr) : h_(h) {}
  ~InternetHandle() { reset(); }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  HINTERNET get() const { return h_; }
  void reset(HINTERNET h = nullptr) {
    if (h_) WinHttpCloseHandle(h_);
    h_ = h;
  }

 private:
  HINTERNET h_;
};

// Closes the request handle once the context ends or the time-out passes, unless the request
// finished first. Only one side ever closes it.
class Watcher {
 public:
  Watcher(const core::Context& ctx, HINTERNET request, Clock::time_point until)
      : request_(request) {
    thread_ = std::thread([this, ctx, until] {
      std::unique_lock<std::mutex> lock(mu_);
      ctx.waitUntil(lock, cv_, until, [this] { return finished_; });
      if (!finished_) {
        fired_ = true;
        timedOut_ = !ctx.done();
        WinHttpCloseHandle(request_);
      }
    });
  }
  // Stops the watcher; true when it closed the handle.
  bool finish() {
    {
      std::lock_guard<std::mutex> g(mu_);
      finished_ = true;
    }
    cv_.notify_all();
    thread_.join();
    return fired_;
  }
  bool timedOut() const { return timedOut_; }

 private:
  HINTERNET request_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool finished_ = false;
  bool fired_ = false;
  bool timedOut_ = false;
  std::thread thread_;
};

struct Target {
  std::wstring host, path;
  INTERNET_PORT port = 0;
  bool secure = false;
};

core::Failure crack(const std::string& url, Target* t) {
  const std::wstring w = core::widen(url);
  URL_COMPONENTS uc{};
  uc.dwStructSize = sizeof uc;
  uc.dwHostNameLength = static_cast<DWORD>(-1);
  uc.dwUrlPathLength = static_cast<DWORD>(-1);
  uc.dwExtraInfoLength = static_cast<DWORD>(-1);
  uc.dwSchemeLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(w.c_str(), static_cast<DWORD>(w.size()), 0, &uc)) {
    return core::Error{winhttpMessage("parse url", GetLastError())};
  }
  t->host.assign(uc.lpszHostName, uc.dwHostNameLength);
  t->path.assign(uc.lpszUrlPath, uc.dwUrlPathLength);
  if (uc.lpszExtraInfo) t->path.append(uc.lpszExtraInfo, uc.dwExtraInfoLength);
  if (t->path.empty()) t->path = L"/";
  t->port = uc.nPort;
  t->secure = uc.nScheme == INTERNET_SCHEME_HTTPS;
  return std::nullopt;
}

class WinHttpClient final : public HttpClient {
 public:
  // Without winhttp.dll every request fails with that reason: the first call into it would
  // otherwise end the program.
  explicit WinHttpClient(std::chrono::milliseconds timeout)
      : timeout_(timeout), missing_(core::loadSystemLibrary("winhttp.dll")) {
    if (missing_) return;
    session_.reset(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
    // WinHTTP's own per-step limits (30 s to receive) would cut a request short of the overall
    // time-out, which the watcher enforces.
    const int ms = static_cast<int>(timeout_.count());
    if (session_.get()) WinHttpSetTimeouts(session_.get(), ms, ms, ms, ms);
  }

  HttpOutcome roundTrip(const core::Context& ctx, const HttpRequest& req, const StatusFn& onStatus,
                        const BodyFn& onBody) override {
    HttpOutcome out;
    if (auto e = ctx.err()) {
      out.err = e;
      return out;
    }
    if (missing_) {
      out.err = missing_;
      return out;
    }
    if (!session_.get()) {
      out.err = core::Error{winhttpMessage("WinHttpOpen", GetLastError())};
      return out;
    }
    Target t;
    if (auto e = crack(req.url, &t)) {
      out.err = e;
      return out;
    }
    InternetHandle connect(WinHttpConnect(session_.get(), t.host.c_str(), t.port, 0));
    if (!connect.get()) {
      out.err = core::Error{winhttpMessage("connect", GetLastError())};
      return out;
    }
    HINTERNET request = WinHttpOpenRequest(
        connect.get(), core::widen(req.method).c_str(), t.path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, t.secure ? WINHTTP_FLAG_SECURE : 0);
    if (!request) {
      out.err = core::Error{winhttpMessage("open request", GetLastError())};
      return out;
    }
    // WinHTTP's own limits end a blocked call at the context's deadline even where closing the
    // handle from the watcher does not interrupt it (Wine's synchronous reads).
    auto limit = std::chrono::duration_cast<Clock::duration>(timeout_);
    if (auto rem = core::remaining(ctx); rem && *rem < limit) limit = *rem;
    const int limitMs = static_cast<int>(
        std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(limit).count()));
    WinHttpSetTimeouts(request, limitMs, limitMs, limitMs, limitMs);
    Watcher watcher(ctx, request, Clock::now() + timeout_);
    core::Failure failure = exchange(request, req, onStatus, onBody, &out.status, &out.bodySent);
    if (!watcher.finish()) {
      WinHttpCloseHandle(request);
      // WinHTTP's own limit, set to the context's deadline, may end the call just before the
      // watcher does: the deadline is the cause.
      if (failure && ctx.err()) failure = ctx.err();
    } else if (auto e = ctx.err()) {
      failure = e;
    } else if (watcher.timedOut()) {
      const auto ms = timeout_.count();
      failure =
          core::Error{"request timed out after " + (ms % 1000 == 0 ? std::to_string(ms / 1000) + "s"
                                                                   : std::to_string(ms) + "ms")};
    }
    out.err = failure;
    return out;
  }

 private:
  static core::Failure exchange(HINTERNET request, const HttpRequest& req, const StatusFn& onStatus,
                                const BodyFn& onBody, int* status, std::uint64_t* bodySent) {
    std::wstring headers;
    for (const auto& [k, v] : req.headers) headers += core::widen(k + ": " + v) + L"\r\n";
    if (!headers.empty() &&
        !WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(-1),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
      return core::Error{winhttpMessage("set headers", GetLastError())};
    }
    const DWORD size = static_cast<DWORD>(req.bodySize);
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0,
                            size, 0)) {
      return core::Error{winhttpMessage("send request", GetLastError())};
    }
    while (*bodySent < req.bodySize) {
      const DWORD piece =
          static_cast<DWORD>(std::min<std::uint64_t>(kWritePiece, req.bodySize - *bodySent));
      DWORD wrote = 0;
      if (!WinHttpWriteData(request, req.body + *bodySent, piece, &wrote)) {
        return core::Error{winhttpMessage("send body", GetLastError())};
      }
      if (wrote == 0) return core::Error{"send body: the connection took no more data"};
      *bodySent += wrote;
    }
    if (!WinHttpReceiveResponse(request, nullptr)) {
      return core::Error{winhttpMessage("receive response", GetLastError())};
    }
    DWORD code = 0, codeSize = sizeof code;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &code, &codeSize,
                             WINHTTP_NO_HEADER_INDEX)) {
      return core::Error{winhttpMessage("read status", GetLastError())};
    }
    *status = static_cast<int>(code);
    if (!onStatus(*status)) return std::nullopt;
    const std::optional<std::uint64_t> declared = declaredLength(request);
    std::uint64_t received = 0;
    std::string buf(kReadPiece, '\0');
    for (;;) {
      DWORD got = 0;
      if (!WinHttpReadData(request, buf.data(), kReadPiece, &got)) {
        return core::Error{winhttpMessage("read body", GetLastError())};
      }
      if (got == 0) break;
      received += got;
      onBody(std::string_view(buf.data(), got));
    }
    // Some WinHTTPs (Wine's) end a body cut short by a close as if it were whole.
    if (declared && received < *declared) {
      return core::Error{"read body: the connection closed " +
                         std::to_string(*declared - received) + " bytes before the body's end"};
    }
    return std::nullopt;
  }

  // The body's declared length, when the answer declares one.
  static std::optional<std::uint64_t> declaredLength(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX,
                             text, &size, WINHTTP_NO_HEADER_INDEX)) {
      return std::nullopt;
    }
    const std::size_t n = size / sizeof(wchar_t);
    if (n == 0 || n > 19) return std::nullopt;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (text[i] < L'0' || text[i] > L'9') return std::nullopt;
      v = v * 10 + static_cast<std::uint64_t>(text[i] - L'0');
    }
    return v;
  }

  std::chrono::milliseconds timeout_;
  core::Failure missing_;
  InternetHandle session_;
};

}  // namespace

std::unique_ptr<HttpClient> newHttpClient(std::chrono::milliseconds timeout) {
  return std::make_unique<WinHttpClient>(timeout);
}

}  // namespace pelloran::network
