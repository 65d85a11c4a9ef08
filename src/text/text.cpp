/*
 * Walks UTF-8 one sequence at a time against the well-formed byte table: utf8_sequence_at accepts
 * a sequence only when its lead byte, its restricted second byte and its continuation bytes all
 * fit, and ill_formed_subpart measures how far a rejected one reaches so that span counts as one
 * character. Validation, lossy conversion, character counting and truncation are built on these
 * two. Each local b lambda reads 0 past the end, which fails every continuation test, so a
 * sequence cut off by the end is ill-formed.
 */
#include <algorithm>

#include "text/text.hpp"

namespace tovren::text {
namespace {

// Length of the well-formed UTF-8 sequence at `s[i]`, or 0 when it is ill-formed.
std::size_t utf8_sequence_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) -> unsigned { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
  unsigned c = b(0);
  if (c < 0x80) return 1;
  // C0 and C1 are excluded because they could only start overlong two-byte forms.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // These limits reject overlong forms after E0 and surrogates after ED; below, F0 likewise
    // rejects overlongs and F4 caps values at U+10FFFF.
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
    unsigned hi = c == 0xED ? 0x9F : 0xBF;
    return b(1) >= lo && b(1) <= hi && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80;
    unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
    return b(1) >= lo && b(1) <= hi && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

// Length of the longest prefix at `s[i]` that could start a well-formed sequence (at least 1).
std::size_t ill_formed_subpart(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) -> unsigned { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  std::size_t want = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
  if (want == 1) return 1;
  unsigned lo = c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
  unsigned hi = c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
  // E2 82 41 gives 2, so one U+FFFD and then "A"; ED A0 80 gives 1 at each byte, since A0 is out
  // of range after ED, so three U+FFFD.
  if (b(1) < lo || b(1) > hi) return 1;
  std::size_t n = 2;
  while (n < want && (b(n) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

std::size_t unicode_space_at(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) -> unsigned { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  unsigned c = b(0);
  // Tab, line feed, vertical tab, form feed and carriage return.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;    // U+1680
  if (c == 0xE2 && b(1) == 0x80) {
    unsigned d = b(2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((d >= 0x80 && d <= 0x8A) || d == 0xA8 || d == 0xA9 || d == 0xAF) return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;  // U+3000
  return 0;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t n = unicode_space_at(text, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && end - start < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (unicode_space_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8_sequence_at(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::size_t scalar_length_at(std::string_view text, std::size_t i) {
  const std::size_t n = utf8_sequence_at(text, i);
  return n != 0 ? n : ill_formed_subpart(text, i);
}

std::string_view truncate_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  // With n = 2, "aéb" gives "aé", three bytes; n = 0 gives an empty view.
  for (std::size_t count = 0; i < text.size() && count < n; ++count) i += scalar_length_at(text, i);
  return text.substr(0, std::min(i, text.size()));
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8_sequence_at(bytes, i);
    if (n == 0) {
      // One U+FFFD per maximal ill-formed subpart, as the WHATWG and Unicode decoders do.
      out += "\xEF\xBF\xBD";
      i += ill_formed_subpart(bytes, i);
    } else {
      out.append(bytes, i, n);
      i += n;
    }
  }
  return out;
}

}  // namespace tovren::text
