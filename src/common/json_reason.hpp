// Reasons a typed reader of command arguments gives when a JSON value is not what it expects,
// worded the same way for every argument ("invalid type: null, expected a string").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/json.hpp"

namespace tovren::json {

// What `v` is, as a reason names it: "null", "integer `5`", "floating point `1.5`",
// "string \"x\"", "sequence", "map".
[[nodiscard]] inline std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g", v.get<double>());
      std::string s = buf;
      if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
      return "floating point `" + s + "`";
    }
    case Json::value_t::string:
      // Invalid UTF-8 inside the string becomes U+FFFD instead of throwing.
      return "string " + v.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

[[nodiscard]] inline std::string invalid_type(const Json& v, std::string_view expected) {
  return "invalid type: " + describe(v) + ", expected " + std::string(expected);
}

}  // namespace tovren::json
