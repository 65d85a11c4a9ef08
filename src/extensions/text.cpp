/*
 * Lower-cases text byte by byte and keeps the result only when it is pure ASCII. The three-byte
 * UTF-8 KELVIN SIGN is the one non-ASCII input it accepts.
 */
#include "extensions/text.hpp"

namespace tovren::extensions::detail {

std::optional<std::string> lowercase_if_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      i += 1;
    } else if (text.compare(i, 3, "\xE2\x84\xAA") == 0) {  // KELVIN SIGN
      out.push_back('k');
      i += 3;
    } else {
      // Any other byte of 0x80 or above, including a truncated KELVIN SIGN, yields nullopt.
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace tovren::extensions::detail
