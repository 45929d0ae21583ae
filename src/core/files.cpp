#include "core/files.h"

#include <cstdio>
#include <memory>

namespace pelloran::core {

std::optional<std::string> readWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"),
                                                          std::fclose);
  if (!f) return std::nullopt;
  std::string text;
  char buf[8192];
  for (;;) {
    const size_t n = std::fread(buf, 1, sizeof buf, f.get());
    text.append(buf, n);
    if (n < sizeof buf) break;
  }
  // A read that fails (a directory, a process gone, a file we may not read) is no file, not an
  // empty one.
  if (std::ferror(f.get())) return std::nullopt;
  return text;
}

}  // namespace pelloran::core
