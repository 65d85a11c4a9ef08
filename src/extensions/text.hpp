// Text helpers private to the extension registry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovren::extensions::detail {

// `text` without leading and trailing Unicode White_Space (UTF-8).
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

// The full Unicode lower-case form of `text` when that form is pure ASCII, else nullopt.
// Only ASCII letters and KELVIN SIGN (U+212A -> "k") lower-case into ASCII.
[[nodiscard]] std::optional<std::string> lowercase_if_ascii(std::string_view text);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
[[nodiscard]] std::string to_utf8_lossy(std::string_view bytes);

}  // namespace tovren::extensions::detail
