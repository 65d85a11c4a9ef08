// Unicode text and markup helpers shared by the modules that read outside input as UTF-8.
#pragma once

#include <cstddef>
#include <optional>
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

// Length of the character at `text[i]`: its well-formed UTF-8 sequence, or the maximal
// ill-formed subpart there (at least 1), which decoders replace by one U+FFFD.
[[nodiscard]] std::size_t scalar_length_at(std::string_view text, std::size_t i);

// The first `n` Unicode scalar values of UTF-8 text (an ill-formed subpart counts as one).
[[nodiscard]] std::string_view truncate_chars(std::string_view text, std::size_t n);

// The full Unicode lower-case form of `text` when that form is pure ASCII, else nullopt.
// Only ASCII letters and KELVIN SIGN (U+212A -> "k") lower-case into ASCII.
[[nodiscard]] std::optional<std::string> lowercase_if_ascii(std::string_view text);

// Full Unicode lower-casing (context-sensitive final sigma included).
[[nodiscard]] std::string to_lower(std::string_view text);

// ---- Markup -------------------------------------------------------------------------------

// Tags stripped ("<" through the next ">" dropped, each ">" a blank), seven entities decoded in
// a fixed order, white space runs collapsed to one blank. An unmatched "<" drops the rest.
[[nodiscard]] std::string clean_text(std::string_view markup);

// Cleaned content of the first element named `tag` (a prefix match on the name), with CDATA
// markers removed; nothing when the element is not complete.
[[nodiscard]] std::optional<std::string> extract_tag(std::string_view markup, std::string_view tag);

}  // namespace tovren::text
