// Where the program may load DLLs from.
#pragma once

#include "core/error.h"

namespace pelloran::core {

// Windows: from here on every DLL the process loads by name comes from the system directory
// only, never from the program's own folder (a download folder can hold anything) or the working
// directory. Called first in main, before any library loads one; when it fails the program must
// not go on, since the ordinary search would then look beside it. Elsewhere it does nothing.
Failure restrictDllSearchToSystem();

}  // namespace pelloran::core
