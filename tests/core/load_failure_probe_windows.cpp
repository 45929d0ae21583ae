// Calls what the system cannot give, for scripts/windows-gui-smoke: "dll" a function of a DLL
// that does not exist, "function" a function that version.dll lacks. The delay-load failure hook
// must show its message box and end the process with its own exit code: returning is a failure.
#include <cstring>

#include "core/dll_search.h"

extern "C" int pelloranAbsentDllFunction();
extern "C" int PelloranAbsentFunction();

int main(int argc, char** argv) {
  pelloran::core::setLoadFailureTitle("Load failure probe");
  if (argc == 2 && std::strcmp(argv[1], "dll") == 0) pelloranAbsentDllFunction();
  if (argc == 2 && std::strcmp(argv[1], "function") == 0) PelloranAbsentFunction();
  return 2;
}
