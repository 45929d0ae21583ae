// Reading the small system files the Linux layers parse (/proc, /etc).
#pragma once

#include <optional>
#include <string>

namespace pelloran::core {

// The whole file, or nothing when it cannot be opened or read to its end (a directory too).
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace pelloran::core
