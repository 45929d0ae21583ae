// Runs the download and upload legs once against a base address with one client, as a test run
// does, and prints both rates in bytes per second.
//
//   network_speed_legs http://10.88.0.1:8080
#include <cstdio>

#include "network/speedtest.h"

int main(int argc, char** argv) {
  using namespace pelloran;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s BASE\n", argv[0]);
    return 2;
  }
  auto client = network::newHttpClient();
  const auto ctx = core::Context::background();
  const auto down = network::detail::measureDownload(ctx, *client, argv[1]);
  const auto up = network::detail::measureUpload(ctx, *client, argv[1]);
  std::printf("download_bps %llu %s\n", static_cast<unsigned long long>(down.bps),
              down.err ? down.err->message.c_str() : "ok");
  std::printf("upload_bps %llu %s\n", static_cast<unsigned long long>(up.bps),
              up.err ? up.err->message.c_str() : "ok");
  return down.err || up.err ? 1 : 0;
}
