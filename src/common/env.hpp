// Reading the process environment (system settings such as proxies and the XDG folders).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tovren {

// The value of the variable `name` when it is set and not empty.
[[nodiscard]] inline std::optional<std::string> non_empty_env(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return std::nullopt;
  return std::string(v);
}

}  // namespace tovren
