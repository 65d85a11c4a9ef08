// Internal byte-level helpers shared by the URL parser, host parser and form encoding.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace tovren::url::detail {

constexpr std::uint8_t set_bit(EncodeSet s) { return std::uint8_t(1u << static_cast<unsigned>(s)); }

constexpr bool in_chars(unsigned char c, std::string_view chars) {
  for (char x : chars) {
    if (static_cast<unsigned char>(x) == c) return true;
  }
  return false;
}

// One byte per possible input byte, one bit per encode set: each set is its predecessor plus a few
// more ASCII characters, and every non-ASCII byte is in all of them.
// URL Standard §c0-control-percent-encode-set and the sets after it.
constexpr std::array<std::uint8_t, 256> make_encode_table() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    const bool c0 = c < 0x20 || c > 0x7E;
    const bool fragment = c0 || in_chars(c, " \"<>`");
    const bool query = c0 || in_chars(c, " \"#<>");
    const bool special_query = query || c == '\'';
    const bool path = query || in_chars(c, "?^`{}");
    const bool userinfo = path || in_chars(c, "/:;=@[\\]|");
    const bool component = userinfo || in_chars(c, "$%&+,");
    const bool form = component || in_chars(c, "!'()~");
    std::uint8_t bits = 0;
    if (c0) bits |= set_bit(EncodeSet::kC0Control);
    if (fragment) bits |= set_bit(EncodeSet::kFragment);
    if (query) bits |= set_bit(EncodeSet::kQuery);
    if (special_query) bits |= set_bit(EncodeSet::kSpecialQuery);
    if (path) bits |= set_bit(EncodeSet::kPath);
    if (userinfo) bits |= set_bit(EncodeSet::kUserinfo);
    if (component) bits |= set_bit(EncodeSet::kComponent);
    if (form) bits |= set_bit(EncodeSet::kFormUrlencoded);
    t[c] = bits;
  }
  return t;
}

inline constexpr std::array<std::uint8_t, 256> kEncodeTable = make_encode_table();

inline bool needs_encoding(unsigned char c, EncodeSet set) { return kEncodeTable[c] & set_bit(set); }

inline void append_percent_byte(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char buf[3] = {'%', kHex[c >> 4], kHex[c & 15]};
  out.append(buf, 3);
}

// Appends `in` to `out`, percent-encoding the bytes in `set`. Runs of bytes that need no
// encoding are copied in one go.
inline void append_encoded(std::string& out, std::string_view in, EncodeSet set) {
  const std::uint8_t bit = set_bit(set);
  const char* p = in.data();
  const char* end = p + in.size();
  while (p < end) {
    const char* run = p;
    while (p < end && !(kEncodeTable[static_cast<unsigned char>(*p)] & bit)) ++p;
    out.append(run, static_cast<std::size_t>(p - run));
    if (p < end) append_percent_byte(out, static_cast<unsigned char>(*p++));
  }
}

inline int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// URL Standard §percent-decode
void append_percent_decoded(std::string& out, std::string_view in);

// Appends `in` to `out` as well-formed UTF-8: each maximal ill-formed subsequence becomes U+FFFD,
// as the Encoding Standard's UTF-8 decoder does. With `drop_tab_newline`, U+0009, U+000A and
// U+000D are removed after decoding.
void append_sanitized_utf8(std::string& out, std::string_view in, bool drop_tab_newline);

inline bool is_ascii_alpha(unsigned char c) { return ((c | 0x20) >= 'a') && ((c | 0x20) <= 'z'); }
inline bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c | 0x20) : c; }

}  // namespace tovren::url::detail
