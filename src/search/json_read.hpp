// Tolerant readers for service answers: a missing or mistyped member gives the fallback.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "search/search.hpp"

namespace tovren::search {

// `j[key]` when `j` is an object holding a string there.
inline const std::string* string_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

inline std::string string_or(const Json& j, const char* key, std::string fallback) {
  const std::string* s = string_at(j, key);
  return s != nullptr ? *s : std::move(fallback);
}

// A number written without fraction or exponent and not negative ("7.0" is not one).
inline std::optional<std::uint64_t> unsigned_at(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<std::uint64_t>();
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(it->get<std::int64_t>());
  return std::nullopt;
}

inline const Json* array_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_array() ? &*it : nullptr;
}

// Collects the answers of several fetches started together and runs `finish` after the last.
template <typename Parts>
struct FanIn {
  Parts parts;
  std::atomic<int> left;
  std::function<void(Parts&)> finish;
  FanIn(int n, std::function<void(Parts&)> f) : left(n), finish(std::move(f)) {}
  void one_done() {
    if (left.fetch_sub(1) == 1) finish(parts);
  }
};

}  // namespace tovren::search
