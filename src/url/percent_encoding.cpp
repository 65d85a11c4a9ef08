// Percent-encoding, percent-decoding and UTF-8 clean-up of byte strings.
#include <string>
#include <string_view>

#include "url/encoding.hpp"
#include "url/url.hpp"

namespace tovren::url {
namespace detail {

// URL Standard §percent-decode
void append_percent_decoded(std::string& out, std::string_view in) {
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(in[i]);
    // The n - i >= 3 check makes sure both hex digits exist, so a '%' in the last two positions is
    // copied literally.
    if (c == '%' && n - i >= 3) {
      const int hi = hex_value(static_cast<unsigned char>(in[i + 1]));
      const int lo = hex_value(static_cast<unsigned char>(in[i + 2]));
      // hex_value answers negative for a non-hex byte, and then the '%' is kept as an ordinary
      // byte and scanning resumes at the byte after it: "%4a" yields 0x4A, but "%zz" stays "%zz".
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's ++i then steps past the '%'.
        i += 2;
        continue;
      }
    }
    out.push_back(static_cast<char>(c));
  }
}

// Encoding Standard §utf-8-decoder, re-encoded on the fly.
void append_sanitized_utf8(std::string& out, std::string_view in, bool drop_tab_newline) {
  // Written once for each byte that cannot start a sequence and once for each sequence that is cut
  // short or malformed.
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      // ASCII is copied unchanged unless drop_tab_newline asks for tab, LF and CR to be removed.
      if (!(drop_tab_newline && (b == '\t' || b == '\n' || b == '\r'))) out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    int needed = 0;
    // These bounds apply only to the first continuation byte. After E0, ED, F0 and F4 they are
    // narrowed so that overlong forms, surrogates and values above U+10FFFF are refused, and they
    // widen back to 80..BF once that byte is accepted.
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;
      needed = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;
      needed = 3;
    } else {
      // Bytes 80..C1 and F5..FF cannot lead a sequence.
      out.append(kReplacement, 3);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int seen = 0;
    while (seen < needed && j < n) {
      const auto cb = static_cast<unsigned char>(in[j]);
      if (cb < lower || cb > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++j;
    }
    if (seen == needed) {
      // A complete sequence is copied byte for byte.
      out.append(in.data() + i, j - i);
    } else {
      // The offending byte (if any) is read again as the start of the next sequence.
      out.append(kReplacement, 3);
    }
    // On failure j is left on the byte that broke the sequence (or on the end), so that byte is
    // not consumed.
    i = j;
  }
}

}  // namespace detail

std::string percent_encode(std::string_view bytes, EncodeSet set) {
  std::string out;
  // The input size is only a lower bound, because each encoded byte grows to three.
  out.reserve(bytes.size());
  detail::append_encoded(out, bytes, set);
  return out;
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  detail::append_percent_decoded(out, input);
  return out;
}

}  // namespace tovren::url
