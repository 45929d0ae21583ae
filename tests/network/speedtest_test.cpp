// The throughput legs: their arithmetic and request shape with a scripted client everywhere, and
// the real client against a local HTTP(S) server inside a sealed namespace on Linux.
#include "network/speedtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>

#include "support/sandbox.h"

#include "http_test_server.h"

#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#endif

namespace pelloran::network {
namespace {

using namespace std::chrono_literals;
using core::Clock;
using core::Context;

// Answers every request with a fixed status and body, recording what it was asked.
class ScriptedClient final : public HttpClient {
 public:
  // The status to answer with. 0 stands for no answer at all: roundTrip then returns before either
  // callback runs.
  int status = 200;
  std::string body;
  // This error is returned even beside a real status, which models a body or transport failure
  // after the answer arrived.
  core::Failure err;
  int calls = 0;
  HttpRequest seen;
  // This is set only when onStatus asked for the body, and shows whether a leg read an answer it
  // had already rejected.
  bool bodyRead = false;
  std::optional<std::uint64_t> sent;  // bytes of the request body that went out; all by default

  HttpOutcome roundTrip(const Context&, const HttpRequest& req, const StatusFn& onStatus,
                        const BodyFn& onBody) override {
    ++calls;
    seen = req;
    // An unset `sent` reports the whole request body as sent. Setting it models a server that
    // stopped taking the upload early.
    const std::uint64_t out = sent.value_or(req.bodySize);
    if (status == 0) return {0, err, out};
    // The leg's status callback decides whether the body is read, so the tests can see whether a
    // rejected answer gets drained.
    if (onStatus(status)) {
      bodyRead = true;
      onBody(body);
    }
    return {status, err, out};
  }
};

// The rate is bytes divided by seconds, with the fraction dropped: 26214400 / 2.5 = 10485760, and
// 1000 / 3 = 333.33, giving 333. At 1 ns the result is 2.62e16, which still fits in 64 bits. Zero
// or negative elapsed time gives 0 instead of a division.
TEST(RateOf, BytesOverElapsedSecondsTruncated) {
  struct Case {
    std::uint64_t bytes;
    Clock::duration elapsed;
    std::uint64_t want;
  } cases[] = {
      {26214400, 2500ms, 10485760},
      {1000, 3s, 333},
      {26214400, 1ns, 26214400000000000ull},
      {5, 0ns, 0},
      {5, -1ms, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::rateOf(c.bytes, c.elapsed), c.want) << c.bytes;
}

// The download asks for 26214400 bytes with a GET that carries one User-Agent header and no body.
TEST(MeasureDownload, RequestShapeAndStatusHandling) {
  ScriptedClient ok;
  ok.body = std::string(1000, 'x');
  const LegResult r = detail::measureDownload(Context::background(), ok, "http://h");
  EXPECT_FALSE(r.err);
  EXPECT_GT(r.bps, 0u);
  EXPECT_EQ(ok.seen.method, "GET");
  EXPECT_EQ(ok.seen.url, "http://h/__down?bytes=26214400");
  ASSERT_EQ(ok.seen.headers.size(), 1u);
  EXPECT_EQ(ok.seen.headers[0].first, "User-Agent");
  EXPECT_EQ(ok.seen.headers[0].second, "Kestova/network-speedtest");
  EXPECT_EQ(ok.seen.body, nullptr);

  // Any status outside 2xx, from 199 to 503, fails with "HTTP n", and the download leaves that
  // answer's body unread.
  for (int status : {199, 301, 404, 503}) {
    ScriptedClient c;
    c.status = status;
    const LegResult bad = detail::measureDownload(Context::background(), c, "http://h");
    EXPECT_EQ(bad.bps, 0u);
    ASSERT_TRUE(bad.err);
    EXPECT_EQ(bad.err->message, "HTTP " + std::to_string(status));
    EXPECT_FALSE(c.bodyRead) << status;
  }

  // The status is 200, but the client's error wins: a body that broke off gives no rate.
  ScriptedClient broken;  // the body broke off: the read error is the leg's error
  broken.err = core::Error{"connection reset"};
  const LegResult b = detail::measureDownload(Context::background(), broken, "http://h");
  EXPECT_EQ(b.bps, 0u);
  ASSERT_TRUE(b.err);
  EXPECT_EQ(b.err->message, "connection reset");
}

// The upload POSTs kTransferBytes to /__up with Content-Type before User-Agent. A refused upload
// still has its answer body read, as bodyRead shows for the 500.
TEST(MeasureUpload, RequestShapeDrainsThenChecksStatus) {
  ScriptedClient ok;
  const LegResult r = detail::measureUpload(Context::background(), ok, "http://h");
  EXPECT_FALSE(r.err);
  EXPECT_GT(r.bps, 0u);
  EXPECT_EQ(ok.seen.method, "POST");
  EXPECT_EQ(ok.seen.url, "http://h/__up");
  EXPECT_EQ(ok.seen.bodySize, kTransferBytes);
  ASSERT_EQ(ok.seen.headers.size(), 2u);
  EXPECT_EQ(ok.seen.headers[0],
            std::make_pair(std::string("Content-Type"), std::string("application/octet-stream")));
  EXPECT_EQ(ok.seen.headers[1].first, "User-Agent");

  ScriptedClient refused;
  refused.status = 500;
  refused.body = "no";
  const LegResult bad = detail::measureUpload(Context::background(), refused, "http://h");
  EXPECT_TRUE(refused.bodyRead);
  EXPECT_EQ(bad.bps, 0u);
  ASSERT_TRUE(bad.err);
  EXPECT_EQ(bad.err->message, "HTTP 500");

  // With no answer at all, the client's own message becomes the leg's error word for word.
  ScriptedClient none;
  none.status = 0;
  none.err = core::Error{"dial tcp: connection refused"};
  const LegResult n = detail::measureUpload(Context::background(), none, "http://h");
  EXPECT_EQ(n.bps, 0u);
  ASSERT_TRUE(n.err);
  EXPECT_EQ(n.err->message, "dial tcp: connection refused");
}

// Success needs a 2xx status, the whole payload sent and no transport error. A short send gives
// the answered-early error. A refusal status outranks any transport error, as the 413 case shows,
// and a transport error on a 200 passes through as it is.
TEST(MeasureUpload, SuccessNeedsThePayloadSentAndNoTransportError) {
  // This fill reports success and writes nothing, so these cases never touch the random source.
  const RandomFill noFill = [](unsigned char*, std::size_t) { return core::Failure{}; };
  const struct {
    int status;
    std::uint64_t sent;
    const char* transport;  // the client's error, or nullptr
    const char* want;       // the leg's error, or nullptr for success
  } cases[] = {
      {200, kTransferBytes, nullptr, nullptr},
      {204, kTransferBytes, nullptr, nullptr},
      {200, kTransferBytes - 1, nullptr, "the server answered before the upload was sent"},
      {200, 0, nullptr, "the server answered before the upload was sent"},
      {200, 4 << 20, "context deadline exceeded", "context deadline exceeded"},
      {200, 4 << 20, "Connection reset by peer", "Connection reset by peer"},
      {200, kTransferBytes, "unexpected EOF", "unexpected EOF"},  // the answer broke off
      {500, 0, nullptr, "HTTP 500"},  // a refusal keeps its status, however much went out
      {413, 1 << 20, "Connection reset by peer", "HTTP 413"},
  };
  for (const auto& c : cases) {
    ScriptedClient client;
    client.status = c.status;
    client.sent = c.sent;
    if (c.transport) client.err = core::Error{c.transport};
    const LegResult r = detail::measureUpload(Context::background(), client, "http://h", noFill);
    SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.sent));
    if (!c.want) {
      EXPECT_FALSE(r.err) << r.err->message;
      EXPECT_GT(r.bps, 0u);
    } else {
      EXPECT_EQ(r.bps, 0u);
      ASSERT_TRUE(r.err);
      EXPECT_EQ(r.err->message, c.want);
    }
  }
}

// A fill failure gets the "seed upload buffer: " prefix, and the client is never called.
TEST(MeasureUpload, RandomSourceFailureSendsNothing) {
  ScriptedClient c;
  const LegResult r = detail::measureUpload(
      Context::background(), c, "http://h",
      [](unsigned char*, std::size_t) { return core::fail("entropy pool closed"); });
  EXPECT_EQ(r.bps, 0u);
  ASSERT_TRUE(r.err);
  EXPECT_EQ(r.err->message, "seed upload buffer: entropy pool closed");
  EXPECT_EQ(c.calls, 0);
}

// Only the last 4 KiB is checked, so a fill that stopped partway through the 64 KiB buffer would
// leave that tail all zero and fail.
TEST(FillRandom, FillsTheWholeBuffer) {
  std::vector<unsigned char> buf(1 << 16, 0);
  ASSERT_FALSE(fillRandom(buf.data(), buf.size()));
  // 4096 zero bytes in a row from a random source would be a fault, not bad luck.
  EXPECT_NE(std::string(buf.end() - 4096, buf.end()), std::string(4096, '\0'));
}

namespace pt = pelloran::testing;

// 8 MiB, larger than any socket buffer, so a handler can write all of it only if the peer reads
// it.
constexpr size_t kBig = 8 << 20;  // larger than any socket buffer: the peer must read it

// This takes a pointer to the pointer because the handler is built before the server's address is
// stored in it.
void idleUntilStopped(const pt::HttpTestServer* const* server) {
  while (!(*server)->stopping()) std::this_thread::sleep_for(10ms);
}

TEST(SpeedLegsLocal, DownloadFullBody) {
  PELLORAN_REQUIRE_SEALED();
  pt::HttpRequestSeen seen;
  std::atomic<bool> sentAll{false};
  {
    pt::HttpTestServer server([&](pt::ServerConn& c) {
      if (!pt::readRequest(c, seen, false)) return;
      c.write("HTTP/1.1 200 OK\r\nContent-Length: 26214400\r\n\r\n");
      sentAll = c.writeFiller(kTransferBytes);
    });
    // This is the real client, not the scripted one, talking to the local test server.
    auto client = newHttpClient();
    const LegResult r = detail::measureDownload(Context::background(), *client, server.base());
    EXPECT_FALSE(r.err) << r.err->message;
    EXPECT_GT(r.bps, 0u);
  }
  EXPECT_TRUE(sentAll);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/__down?bytes=26214400");
  // The recorded header names are lowercase, so the lookups use lowercase keys.
  EXPECT_EQ(seen.headers["user-agent"], "Kestova/network-speedtest");
}

TEST(SpeedLegsLocal, DownloadShortBodyCountsWhatCame) {
  PELLORAN_REQUIRE_SEALED();
  pt::HttpTestServer server([&](pt::ServerConn& c) {
    pt::HttpRequestSeen seen;
    if (!pt::readRequest(c, seen, false)) return;
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n");
    // The pause after the headers falls inside the leg's timing, which caps the rate at 1000 bytes
    // per 0.2 s = 5000.
    std::this_thread::sleep_for(200ms);
    c.writeFiller(1000);
  });
  auto client = newHttpClient();
  const auto start = Clock::now();
  const LegResult r = detail::measureDownload(Context::background(), *client, server.base());
  const double outer = std::chrono::duration<double>(Clock::now() - start).count();
  ASSERT_FALSE(r.err) << r.err->message;
  // 1000 bytes over at least the 200 ms pause: between 1000/outer and 5000 bytes per second.
  EXPECT_GE(r.bps, static_cast<std::uint64_t>(1000 / outer));
  EXPECT_LE(r.bps, 5000u);
}

// A 404 that carries an 8 MiB body must not be drained: the leg returns on the status alone.
TEST(SpeedLegsLocal, Download404LeavesTheBodyUnread) {
  PELLORAN_REQUIRE_SEALED();
  // This starts true, so only a failed write by the handler turns it false.
  std::atomic<bool> sentAll{true};
  {
    pt::HttpTestServer server([&](pt::ServerConn& c) {
      pt::HttpRequestSeen seen;
      if (!pt::readRequest(c, seen, false)) return;
      c.write("HTTP/1.1 404 Not Found\r\nContent-Length: " + std::to_string(kBig) + "\r\n\r\n");
      sentAll = c.writeFiller(kBig);
    });
    auto client = newHttpClient();
    const LegResult r = detail::measureDownload(Context::background(), *client, server.base());
    EXPECT_EQ(r.bps, 0u);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->message, "HTTP 404");
  }
  // The body is larger than any socket buffer, so the handler's write could finish only if the
  // client had read it.
  EXPECT_FALSE(sentAll);
}

TEST(SpeedLegsLocal, UploadSendsThePayloadAndDrainsARefusal) {
  PELLORAN_REQUIRE_SEALED();
  pt::HttpRequestSeen seen;
  std::atomic<bool> sentAll{false};
  {
    pt::HttpTestServer server([&](pt::ServerConn& c) {
      if (!pt::readRequest(c, seen, true)) return;
      // Because the 500 carries 8 MiB, sentAll turns true only if the client reads the refusal to
      // its end.
      c.write("HTTP/1.1 500 Internal Server Error\r\nContent-Length: " + std::to_string(kBig) +
              "\r\n\r\n");
      sentAll = c.writeFiller(kBig);
    });
    auto client = newHttpClient();
    const LegResult r = detail::measureUpload(Context::background(), *client, server.base());
    EXPECT_EQ(r.bps, 0u);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->message, "HTTP 500");
  }
  EXPECT_TRUE(sentAll);  // drained before the status was judged
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.target, "/__up");
  EXPECT_EQ(seen.bodyBytes, kTransferBytes);
  EXPECT_EQ(seen.headers["content-length"], "26214400");
  EXPECT_EQ(seen.headers["content-type"], "application/octet-stream");
  EXPECT_EQ(seen.headers["user-agent"], "Kestova/network-speedtest");
  // A header that is missing gets the size of headerOrder as its position, past every header that
  // was seen.
  const auto pos = [&](const char* k) {
    return std::find(seen.headerOrder.begin(), seen.headerOrder.end(), k) -
           seen.headerOrder.begin();
  };
  EXPECT_LT(pos("content-type"), pos("user-agent"));
}

TEST(SpeedLegsLocal, UploadNeverWaitsForAContinue) {
  PELLORAN_REQUIRE_SEALED();
  // This server refuses an "Expect: 100-continue" at once, so a client that asked for the interim
  // answer would never send its body and the leg would fail with HTTP 417.
  pt::HttpRequestSeen seen;
  {
    pt::HttpTestServer server([&](pt::ServerConn& c) {
      // Continue::Refuse makes the handler reject any "Expect: 100-continue" at once.
      if (!pt::readRequest(c, seen, true, pt::Continue::Refuse)) return;
      c.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    });
    auto client = newHttpClient();
    const LegResult r = detail::measureUpload(Context::background(), *client, server.base());
    EXPECT_FALSE(r.err) << r.err->message;
  }
  // The client must not send Expect at all, and the full payload must still arrive.
  EXPECT_FALSE(seen.expectSeen) << seen.headers["expect"];
  EXPECT_EQ(seen.bodyBytes, kTransferBytes);
}

// An upload counts only when all of the payload went out and the exchange ended cleanly; a
// server that answers before it has taken the body gets no rate from the payload's size.
TEST(SpeedLegsLocal, UploadSucceedsOnlyWhenThePayloadWentOut) {
  PELLORAN_REQUIRE_SEALED();
  constexpr std::string_view kOk = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  constexpr std::string_view kOkClose =
      "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
  // The leg's message when a server answers before taking the whole payload.
  const std::string answeredEarly(kAnsweredBeforeUpload);
  // The server's part; `released` turns true once the leg has returned.
  using Serve = std::function<void(pt::ServerConn&, const std::atomic<bool>& released)>;
  const struct Case {
    const char* name;
    Serve serve;
    std::chrono::milliseconds deadline;
    // Whether the leg must report success; each failing case must also report 0 bps.
    bool ok;
    // The leg's error is one of these; empty: any error of the client's own.
    std::vector<std::string> errors;
  } cases[] = {
      {"fair: reads all, then 200",
       [&](pt::ServerConn& c, const std::atomic<bool>&) {
         pt::HttpRequestSeen seen;
         if (pt::readRequest(c, seen, true)) c.write(kOk);
       },
       20s,
       true,
       {}},
      // libcurl keeps sending into the stall until the deadline; should it give up on its own
      // once the answer is complete, the leg says so instead.
      {"200 at once, then never reads",
       [&](pt::ServerConn& c, const std::atomic<bool>& released) {
         // This server answers without reading the body and then holds the socket until the leg
         // returns, so the send stalls.
         pt::HttpRequestSeen seen;
         if (!pt::readRequest(c, seen, false)) return;
         c.write(kOk);
         while (!released) std::this_thread::sleep_for(10ms);
       },
       1s,
       false,
       {core::kDeadlineExceeded, answeredEarly}},
      {"200 at once, then reset",
       [&](pt::ServerConn& c, const std::atomic<bool>&) {
         pt::HttpRequestSeen seen;
         if (!pt::readRequest(c, seen, false)) return;
         c.write(kOk);
         // This case's name calls what happens on close a reset, which breaks the send partway
         // through.
         c.abortOnClose();
       },
       20s,
       false,
       {}},
      {"200 at once with Connection: close",
       [&](pt::ServerConn& c, const std::atomic<bool>&) {
         pt::HttpRequestSeen seen;
         if (pt::readRequest(c, seen, false)) c.write(kOkClose);
       },
       20s,
       false,
       {}},
      {"200 after reading half, then close",
       [&](pt::ServerConn& c, const std::atomic<bool>&) {
         pt::HttpRequestSeen seen;
         if (!pt::readRequest(c, seen, false)) return;
         // readRequest may already have taken part of the body, so only the rest of the first half
         // is discarded before the close.
         c.discard(kTransferBytes / 2 - seen.bodyBytes);
         c.write(kOkClose);
       },
       20s,
       false,
       {}},
      {"reads all, then a 200 whose body breaks off",
       [&](pt::ServerConn& c, const std::atomic<bool>&) {
         pt::HttpRequestSeen seen;
         // The answer promises 1000 bytes and sends 10, so its body breaks off after a clean
         // upload.
         if (pt::readRequest(c, seen, true))
           c.write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789");
       },
       20s,
       false,
       {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case gets its own flag, set once the leg returns so that a stalled handler can stop.
    std::atomic<bool> released{false};
    pt::HttpTestServer server([&](pt::ServerConn& c) { k.serve(c, released); });
    auto client = newHttpClient();
    auto [ctx, cancel] = core::withTimeout(Context::background(), k.deadline);
    const LegResult r = detail::measureUpload(ctx, *client, server.base());
    released = true;
    if (k.ok) {
      EXPECT_FALSE(r.err) << r.err->message;
      EXPECT_GT(r.bps, 0u);
      continue;
    }
    EXPECT_EQ(r.bps, 0u);
    // A failing case that reports no error is flagged here, not by reading r.err->message through
    // an empty error.
    if (!r.err) {
      ADD_FAILURE() << "counted as a success";
      continue;
    }
    EXPECT_FALSE(r.err->message.empty());
    // An empty list accepts any non-empty message from the client.
    if (!k.errors.empty()) {
      EXPECT_NE(std::find(k.errors.begin(), k.errors.end(), r.err->message), k.errors.end())
          << r.err->message;
    }
  }
}

TEST(SpeedLegsLocal, ExpiredContextFailsBeforeSending) {
  PELLORAN_REQUIRE_SEALED();
  std::atomic<int> connections{0};
  // The handler only counts connections, so connections stays 0 unless a leg reached the network.
  pt::HttpTestServer server([&](pt::ServerConn&) { ++connections; });
  auto client = newHttpClient();
  // A negative timeout makes a context whose deadline has already passed.
  auto [ctx, cancel] = core::withTimeout(Context::background(), -1s);
  // Both legs run on the same expired context and must fail with the same message.
  for (const LegResult& r : {detail::measureDownload(ctx, *client, server.base()),
                             detail::measureUpload(ctx, *client, server.base())}) {
    EXPECT_EQ(r.bps, 0u);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->message, "context deadline exceeded");
  }
  EXPECT_EQ(connections, 0);
}

// The body stops after 1000 of 26214400 bytes. The leg is then ended three ways: by the context
// deadline, by a cancel, and by the client's own time-out.
TEST(SpeedLegsLocal, StalledBodyEndsAtTheDeadlineOrOnCancel) {
  PELLORAN_REQUIRE_SEALED();
  // This stays null until the line after construction; the handler reads it only after a client
  // connects, which comes after that.
  const pt::HttpTestServer* self = nullptr;
  pt::HttpTestServer server([&](pt::ServerConn& c) {
    pt::HttpRequestSeen seen;
    if (!pt::readRequest(c, seen, false)) return;
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 26214400\r\n\r\n");
    c.writeFiller(1000);
    idleUntilStopped(&self);
  });
  self = &server;
  auto client = newHttpClient();
  {
    auto [ctx, cancel] = core::withTimeout(Context::background(), 300ms);
    const LegResult r = detail::measureDownload(ctx, *client, server.base());
    EXPECT_EQ(r.bps, 0u);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->message, "context deadline exceeded");
  }
#ifdef _WIN32
  // Under Wine the cancel case is skipped.
  if (std::getenv("WINEPREFIX") == nullptr)  // Wine's WinHTTP ignores a close during a read
#endif
  {
    auto [ctx, cancel] = core::withCancel(Context::background());
    // The cancel comes 200 ms in, while the leg is blocked on the stalled body.
    std::thread canceller([&cancel] {
      std::this_thread::sleep_for(200ms);
      cancel();
    });
    const LegResult r = detail::measureDownload(ctx, *client, server.base());
    canceller.join();
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err->message, "context canceled");
  }
  {
    auto quick = newHttpClient(300ms);  // the client's own time-out
    const LegResult r = detail::measureDownload(Context::background(), *quick, server.base());
    EXPECT_EQ(r.bps, 0u);
    ASSERT_TRUE(r.err);
    std::string msg = r.err->message;
    // The text is lowercased so that any wording with "time" in it matches, such as "Timeout" or
    // "timed out".
    std::transform(msg.begin(), msg.end(), msg.begin(), ::tolower);
    EXPECT_NE(msg.find("time"), std::string::npos) << r.err->message;
  }
}

// The handler loops while the connection lasts; two requests on one connection show that the
// upload reused the download's connection.
TEST(SpeedLegsLocal, UploadReusesTheDownloadsConnection) {
  PELLORAN_REQUIRE_SEALED();
  std::atomic<int> connections{0}, requests{0};
  {
    pt::HttpTestServer server([&](pt::ServerConn& c) {
      ++connections;
      for (;;) {  // keep-alive: serve requests until the client closes
        pt::HttpRequestSeen seen;
        // readRequest is asked to read the body here, which the POST needs; the GET is served and
        // counted the same way.
        if (!pt::readRequest(c, seen, true)) return;
        ++requests;
        if (seen.method == "GET") {
          c.write("HTTP/1.1 200 OK\r\nContent-Length: 26214400\r\n\r\n");
          c.writeFiller(kTransferBytes);
        } else {
          c.write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        }
      }
    });
    auto client = newHttpClient();
    EXPECT_FALSE(detail::measureDownload(Context::background(), *client, server.base()).err);
    EXPECT_FALSE(detail::measureUpload(Context::background(), *client, server.base()).err);
  }
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(connections, 1);
}

// The server closes before the connect, so nothing should be listening on its port. The test needs
// only that the client's error is not empty.
TEST(SpeedLegsLocal, RefusedConnectionIsTheClientsError) {
  PELLORAN_REQUIRE_SEALED();
  int port = 0;
  {
    pt::HttpTestServer gone([](pt::ServerConn&) {});
    // The port is the text after the last colon of the base URL.
    port = std::stoi(gone.base().substr(gone.base().rfind(':') + 1));
  }
  auto client = newHttpClient();
  const LegResult r = detail::measureDownload(Context::background(), *client,
                                              "http://127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(r.bps, 0u);
  ASSERT_TRUE(r.err);
  EXPECT_FALSE(r.err->message.empty());
}

#ifdef __linux__
// Makes a test CA and a server certificate for 127.0.0.1 with the openssl command, then trusts
// the CA the way the machine would: it becomes the system bundle in a private mount namespace.
class TlsFixture {
 public:
  std::filesystem::path dir;
  bool ready = false;

  TlsFixture() {
    // The process ID keeps the directory apart from those of other test processes.
    dir = std::filesystem::temp_directory_path() / ("pelloran-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto p = [&](const char* f) { return (dir / f).string(); };
    std::ofstream(p("ext.cnf")) << "subjectAltName=IP:127.0.0.1\n";
    const std::string ec = "ec", curve = "ec_paramgen_curve:prime256v1";
    // `ready` turns true only if all four openssl runs exit 0, and && stops at the first failure.
    // The runs make a CA, a server key and request, the CA's signature on that request, and a
    // self-signed rogue certificate for the same address that the CA never signed.
    ready = pt::run({"openssl", "req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes",
                     "-keyout", p("ca.key"), "-out", p("ca.pem"), "-days", "1", "-subj",
                     "/CN=Pelloran Test CA"}) == 0 &&
            pt::run({"openssl", "req", "-newkey", ec, "-pkeyopt", curve, "-nodes", "-keyout",
                     p("srv.key"), "-out", p("srv.csr"), "-subj", "/CN=127.0.0.1"}) == 0 &&
            pt::run({"openssl", "x509", "-req", "-in", p("srv.csr"), "-CA", p("ca.pem"), "-CAkey",
                     p("ca.key"), "-CAcreateserial", "-out", p("srv.pem"), "-days", "1", "-extfile",
                     p("ext.cnf")}) == 0 &&
            pt::run({"openssl", "req", "-x509", "-newkey", ec, "-pkeyopt", curve, "-nodes",
                     "-keyout", p("rogue.key"), "-out", p("rogue.pem"), "-days", "1", "-subj",
                     "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) == 0;
  }
  ~TlsFixture() { std::filesystem::remove_all(dir); }
  std::string file(const char* f) const { return (dir / f).string(); }

  // Must run before any thread starts.
  bool trustCA() const {
    // These are the same namespace steps used for the resolver in the latency tests. The CA then
    // replaces the system bundle, so it is the only root this process trusts.
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return ::mount(file("ca.pem").c_str(), "/etc/ssl/certs/ca-certificates.crt", nullptr, MS_BIND,
                   nullptr) == 0;
  }
};

// A certificate signed by the test CA must pass. The rogue certificate names the right address but
// is untrusted and must fail with a message about the certificate.
TEST(SpeedLegsLocal, HttpsVerifiesAgainstTheSystemStore) {
  PELLORAN_REQUIRE_SEALED();
  TlsFixture tls;
  if (!tls.ready) GTEST_SKIP() << "openssl could not make the test certificates";
  if (!tls.trustCA()) GTEST_SKIP() << "no private mount namespace here";
  const auto serveDownload = [](pt::ServerConn& c) {
    pt::HttpRequestSeen seen;
    if (!pt::readRequest(c, seen, false)) return;
    c.write("HTTP/1.1 200 OK\r\nContent-Length: 26214400\r\n\r\n");
    c.writeFiller(kTransferBytes);
  };
  {
    // base("https") gives the same server's address under the https scheme.
    pt::HttpTestServer server(serveDownload, tls.file("srv.pem"), tls.file("srv.key"));
    auto client = newHttpClient();
    const LegResult r =
        detail::measureDownload(Context::background(), *client, server.base("https"));
    EXPECT_FALSE(r.err) << r.err->message;
    EXPECT_GT(r.bps, 0u);
  }
  {
    pt::HttpTestServer rogue(serveDownload, tls.file("rogue.pem"), tls.file("rogue.key"));
    auto client = newHttpClient();
    const LegResult r =
        detail::measureDownload(Context::background(), *client, rogue.base("https"));
    EXPECT_EQ(r.bps, 0u);
    ASSERT_TRUE(r.err);
    EXPECT_NE(r.err->message.find("certificate"), std::string::npos) << r.err->message;
  }
}

#endif  // __linux__

}  // namespace
}  // namespace pelloran::network
