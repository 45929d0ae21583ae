// One small HTTP client for the throughput legs: libcurl on Linux, WinHTTP on Windows.
//
// A client keeps its connections between requests, so the upload may reuse what the download
// opened. Every request is bounded by the client's own time-out and by the caller's context,
// whose end is noticed within about 100 ms. Certificates are checked against the system's store;
// redirects and cookies are left to the platform's defaults.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/error.h"

namespace pelloran::network {

inline constexpr std::chrono::seconds kRequestTimeout{90};

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  // Sent as is, with its length declared; the caller keeps it alive for the request.
  const unsigned char* body = nullptr;
  std::size_t bodySize = 0;
};

// Called once the final status has arrived, before any of the body; false closes the response
// without reading its body.
using StatusFn = std::function<bool(int status)>;
// Called with each piece of the body as it arrives.
using BodyFn = std::function<void(std::string_view piece)>;

struct HttpOutcome {
  int status = 0;  // 0 when no response arrived
  // With status 0: no response (look-up, connect, TLS, time-out, context). With a status: the
  // request body could not be sent to its end, or the response body broke off while being read.
  core::Failure err;
  // Bytes of the request body handed to the connection. A server may answer before it has taken
  // the body, so a final status alone does not mean the body went out.
  std::uint64_t bodySent = 0;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // One request. Blocks until the body has been read to its end, the status callback declined
  // it, or the request failed.
  virtual HttpOutcome roundTrip(const core::Context& ctx, const HttpRequest& req,
                                const StatusFn& onStatus, const BodyFn& onBody) = 0;
};

// The platform's client with an overall time-out per request.
std::unique_ptr<HttpClient> newHttpClient(std::chrono::milliseconds timeout = kRequestTimeout);

}  // namespace pelloran::network
