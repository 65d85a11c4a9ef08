// Text helpers private to the extension registry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "text/text.hpp"

namespace tovren::extensions::detail {

using text::is_valid_utf8;
using text::to_utf8_lossy;
using text::trim_unicode_space;

// The full Unicode lower-case form of `text` when that form is pure ASCII, else nullopt.
// Only ASCII letters and KELVIN SIGN (U+212A -> "k") lower-case into ASCII.
[[nodiscard]] std::optional<std::string> lowercase_if_ascii(std::string_view text);

}  // namespace tovren::extensions::detail
