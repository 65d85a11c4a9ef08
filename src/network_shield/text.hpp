// Small text helpers private to the shield.
#pragma once

#include <string>
#include <string_view>

namespace tovren::network_shield::detail {

// `text` without leading and trailing Unicode White_Space (UTF-8).
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

// Whether the full Unicode lower-case form of the UTF-8 text `name` equals `lower_ascii`.
// Only ASCII letters and KELVIN SIGN (U+212A, lower-case "k") lower-case into ASCII, so any
// other non-ASCII character rules a match out.
[[nodiscard]] bool lowercase_equals(std::string_view name, std::string_view lower_ascii);

}  // namespace tovren::network_shield::detail
