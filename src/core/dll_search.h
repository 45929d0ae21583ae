// Where the program may load DLLs from.
#pragma once

namespace pelloran::core {

// Windows: from here on every DLL the process loads by name comes from the system directory
// only, never from the program's own folder (a download folder can hold anything) or the working
// directory. Called first in main, before any library loads one. Elsewhere it does nothing.
void restrictDllSearchToSystem();

}  // namespace pelloran::core
