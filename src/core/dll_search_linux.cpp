#include "core/dll_search.h"

namespace pelloran::core {

// The dynamic loader never looks in the program's folder unless the binary asks for it
// (RPATH $ORIGIN), and ours does not.
Failure restrictDllSearchToSystem() { return std::nullopt; }

// Libraries are bound at start-up on Linux: a missing one stops the program before main.
void setLoadFailureTitle(const char*) {}
Failure loadSystemLibrary(std::string_view) {
  return std::nullopt;
}

}  // namespace pelloran::core
