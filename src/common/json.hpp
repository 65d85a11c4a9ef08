// JSON as every module reads it: the one value type, a parser with a nesting bound, and
// tolerant member readers for answers and files the browser does not control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tovren {

// Keys keep their insertion order, so every record is written in its documented order.
using Json = nlohmann::ordered_json;

namespace json {

// Deepest nesting of arrays and objects accepted from outside. Copying, comparing and writing a
// value recurse once per level, so a deeper document could exhaust a thread's stack.
inline constexpr std::size_t kMaxDepth = 256;

// Whether `text` opens more than `limit` arrays or objects at once (brackets inside strings do
// not count). A cheap scan run before parsing; it does not check that the text is JSON.
[[nodiscard]] inline bool nested_deeper_than(std::string_view text, std::size_t limit = kMaxDepth) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

// `text` parsed, or nullopt when it is not JSON, nests deeper than kMaxDepth or holds a number
// no double can carry. Never throws.
[[nodiscard]] inline std::optional<Json> parse(std::string_view text) {
  if (nested_deeper_than(text)) return std::nullopt;
  try {
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// `text` parsed, or why it cannot be: the parser's own message, or "nested deeper than 256
// levels" for a document past kMaxDepth. Never throws. `J` may be nlohmann::json where object
// members are wanted in byte order of their names.
template <typename J = Json>
[[nodiscard]] Result<J> parse_or_error(std::string_view text) {
  if (nested_deeper_than(text)) return Error{"nested deeper than " + std::to_string(kMaxDepth) + " levels"};
  try {
    return J::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return Error{e.what()};
  }
}

// `j[key]` when `j` is an object holding a string there.
[[nodiscard]] inline const std::string* string_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

// `j[key]` when it is a string, else `fallback`.
[[nodiscard]] inline std::string string_or(const Json& j, const char* key, std::string_view fallback) {
  const std::string* s = string_at(j, key);
  return s != nullptr ? *s : std::string(fallback);
}

// A number written without fraction or exponent and not negative ("7.0" is not one).
[[nodiscard]] inline std::optional<std::uint64_t> non_negative_integer(const Json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

// non_negative_integer of `j[key]`, when `j` is an object holding one there.
[[nodiscard]] inline std::optional<std::uint64_t> unsigned_at(const Json& j, const char* key) {
  if (!j.is_object()) return std::nullopt;
  auto it = j.find(key);
  if (it == j.end()) return std::nullopt;
  return non_negative_integer(*it);
}

// `j[key]` when `j` is an object holding an array there.
[[nodiscard]] inline const Json* array_at(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  auto it = j.find(key);
  return it != j.end() && it->is_array() ? &*it : nullptr;
}

}  // namespace json
}  // namespace tovren
