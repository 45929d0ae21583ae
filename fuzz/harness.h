// Shared by the fuzz harnesses: the libFuzzer entry point and ways to cut one input into parts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace pelloran::fuzz {

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
  return size == 0 ? std::string_view()
                   : std::string_view(reinterpret_cast<const char*>(data), size);
}

// The text before the first line feed, and the rest after it (all of it when there is none).
inline std::pair<std::string_view, std::string_view> firstLine(std::string_view s) {
  const auto nl = s.find('\n');
  if (nl == std::string_view::npos) return {s, {}};
  return {s.substr(0, nl), s.substr(nl + 1)};
}

// A crash-only check that survives release builds: a broken promise of the code under test.
inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace pelloran::fuzz
