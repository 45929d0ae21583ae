/*
 * Fills the whole buffer from getrandom, looping because one call may return fewer bytes than
 * asked, retrying after EINTR, and returning the errno text on any other failure.
 */
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "network/speedtest.h"

namespace pelloran::network {

core::Failure fillRandom(unsigned char* buf, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(buf + done, size - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return core::Error{std::string("getrandom: ") + std::strerror(errno)};
    }
    done += static_cast<std::size_t>(n);
  }
  return std::nullopt;
}

}  // namespace pelloran::network
