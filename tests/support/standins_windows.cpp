/*
 * Points the runner's system-command lookup at tests/standin-system/ for as long as the object
 * lives. The destructor unsets each variable recorded by set(), then empties the command directory
 * again.
 */
#include "support/standins.h"

#include <windows.h>

#include <filesystem>

#include "core/win_text.h"

namespace pelloran::testing {

StandinCommands::StandinCommands() {
  // The test programs live in tests/<module>/, the stand-ins in tests/standin-system/.
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  // For tests/toolkit/x.exe, two parent_path steps reach tests/, and standin-system is appended
  // there.
  const auto dir =
      std::filesystem::path(std::wstring(buf, n)).parent_path().parent_path() / "standin-system";
  core::setCommandDirectoryForTesting(dir.wstring());
}

StandinCommands::~StandinCommands() {
  for (const auto& name : set_) SetEnvironmentVariableW(name.c_str(), nullptr);
  core::setCommandDirectoryForTesting(L"");
}

void StandinCommands::set(const std::wstring& name, const std::wstring& value) {
  SetEnvironmentVariableW(name.c_str(), value.c_str());
  set_.push_back(name);
}

}  // namespace pelloran::testing
