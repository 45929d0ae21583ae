// Errors are values: a message, returned beside a result in std::optional<Error>.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelloran::core {

struct Error {
  std::string message;

  // "label: message" — the label names the step that failed.
  Error wrapped(std::string_view label) const {
    return Error{std::string(label) + ": " + message};
  }
  bool operator==(const Error&) const = default;
};

using Failure = std::optional<Error>;

inline Failure fail(std::string message) { return Error{std::move(message)}; }

}  // namespace pelloran::core
