// Decoding of a tab's placement from the JSON the browser page sends.
#include <cmath>

#include "common/json_reason.hpp"
#include "tabs/tabs.hpp"

namespace tovren::tabs {

Result<NativeTabWebviewBounds> decode_bounds(const Json& v, const std::vector<std::string>& repeated_fields) {
  if (!v.is_object()) return Error{json::invalid_type(v, "struct NativeTabWebviewBounds")};
  // Refused before any field is read, naming only the first repeated key, because the parsed
  // object would hold just the last of the values.
  if (!repeated_fields.empty()) return Error{"duplicate field `" + repeated_fields.front() + "`"};
  NativeTabWebviewBounds b;
  // seen[i] marks that kFields[i] appeared. It is checked only after the loop, so a missing field
  // is reported only when every present field passed its type and range checks.
  bool seen[7] = {};
  static constexpr std::string_view kFields[7] = {"tabId", "url", "x", "y", "width", "height", "visible"};
  for (const auto& [name, value] : v.items()) {
    int idx = -1;
    for (int i = 0; i < 7; ++i) {
      // No break is needed: the names are distinct, so at most one index matches.
      if (name == kFields[i]) idx = i;
    }
    if (idx < 0) continue;  // extra fields are ignored
    seen[idx] = true;
    // Indices follow kFields: 0 and 1 are strings, 2 to 5 are numbers, and 6 is the boolean.
    if (idx <= 1) {
      if (!value.is_string()) return Error{json::invalid_type(value, "a string")};
      (idx == 0 ? b.tabId : b.url) = value.get<std::string>();
    } else if (idx <= 5) {
      if (!value.is_number()) return Error{json::invalid_type(value, "f64")};
      double d = value.get<double>();
      // A place on a screen: finite, not negative, within a sane size.
      if (!std::isfinite(d) || d < 0 || d > kMaxBoundsPixels) {
        // For a width of -1 or 100001, the message ends "expected a number from 0 to 100000 for
        // field `width`". NaN and infinities are refused the same way.
        return Error{"invalid value: " + json::describe(value) + ", expected a number from 0 to " +
                     std::to_string(static_cast<long>(kMaxBoundsPixels)) + " for field `" + std::string(kFields[idx]) +
                     "`"};
      }
      (idx == 2 ? b.x : idx == 3 ? b.y : idx == 4 ? b.width : b.height) = d;
    } else {
      if (!value.is_boolean()) return Error{json::invalid_type(value, "a boolean")};
      b.visible = value.get<bool>();
    }
  }
  for (int i = 0; i < 7; ++i) {
    if (!seen[i]) return Error{"missing field `" + std::string(kFields[i]) + "`"};
  }
  return b;
}

}  // namespace tovren::tabs
