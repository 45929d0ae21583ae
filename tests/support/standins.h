// Windows tests: system commands started from stand-in programs (support/system_standin.cpp)
// instead of the system directory, for as long as the object lives.
#pragma once

#include <string>
#include <vector>

namespace pelloran::testing {

class StandinCommands {
 public:
  StandinCommands();
  ~StandinCommands();
  StandinCommands(const StandinCommands&) = delete;
  StandinCommands& operator=(const StandinCommands&) = delete;

  // Sets one of the PELLORAN_STANDIN_* variables the stand-ins read.
  void set(const std::wstring& name, const std::wstring& value);

 private:
  std::vector<std::wstring> set_;
};

}  // namespace pelloran::testing
