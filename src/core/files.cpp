#include "core/files.h"

#include <fstream>
#include <sstream>

namespace pelloran::core {

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  // A read that fails part-way (a process gone, a file we may not read) is no file.
  if (in.bad()) return std::nullopt;
  return s.str();
}

}  // namespace pelloran::core
