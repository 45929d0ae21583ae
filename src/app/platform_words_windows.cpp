/*
 * Windows build: the table handed out is always the Windows one.
 */
#include "app/platform_words.h"

namespace pelloran::app {

const PlatformWords& platformWords() {
  return kWindowsWords;
}

}  // namespace pelloran::app
