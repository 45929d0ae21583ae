/*
 * Prints why no window could open to standard error; the title goes unused.
 */
#include <cstdio>

#include "toolkit/notice.h"

namespace tk::detail {

void tellCannotOpen(const std::string&, const std::string& why) {
  std::fprintf(stderr, "cannot open a window: %s\n", why.c_str());
}

}  // namespace tk::detail
