// Unicode text helpers shared by the modules that read outside input as UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tovren::text {

// Length in bytes of the Unicode White_Space character encoded at `text[i]`, or 0 (raw bytes:
// nothing past the end of `text` is read).
[[nodiscard]] std::size_t unicode_space_at(std::string_view text, std::size_t i);

// `text` without leading and trailing Unicode White_Space (UTF-8).
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// `bytes` with each maximal ill-formed subsequence replaced by one U+FFFD.
[[nodiscard]] std::string to_utf8_lossy(std::string_view bytes);

}  // namespace tovren::text
