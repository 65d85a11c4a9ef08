// application/x-www-form-urlencoded parsing and serialization.
// URL Standard §application/x-www-form-urlencoded
#include <string>
#include <string_view>

#include "url/encoding.hpp"
#include "url/url.hpp"

namespace tovren::url {
namespace {

// "+" reads as a space, then percent-decoding, then UTF-8 decoding with replacement.
std::string decode_form_part(std::string_view part) {
  std::string plus_replaced(part);
  for (char& c : plus_replaced) {
    if (c == '+') c = ' ';
  }
  std::string bytes;
  bytes.reserve(plus_replaced.size());
  detail::append_percent_decoded(bytes, plus_replaced);
  std::string out;
  out.reserve(bytes.size());
  detail::append_sanitized_utf8(out, bytes, /*drop_tab_newline=*/false);
  return out;
}

void append_byte_serialized(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out.push_back('+');
    } else if (detail::needs_encoding(c, EncodeSet::kFormUrlencoded)) {
      detail::append_percent_byte(out, c);
    } else {
      out.push_back(ch);
    }
  }
}

}  // namespace

// URL Standard §concept-urlencoded-parser
FormPairs form_urlencoded_parse(std::string_view input) {
  FormPairs out;
  while (!input.empty()) {
    // 1. Split on "&"; empty sequences are skipped.
    const std::size_t amp = input.find('&');
    const std::string_view bytes = input.substr(0, amp);
    input = amp == std::string_view::npos ? std::string_view{} : input.substr(amp + 1);
    if (bytes.empty()) continue;
    // 2. Name and value split on the first "="; without one the value is empty.
    const std::size_t eq = bytes.find('=');
    const std::string_view name = bytes.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? std::string_view{} : bytes.substr(eq + 1);
    out.emplace_back(decode_form_part(name), decode_form_part(value));
  }
  return out;
}

// URL Standard §concept-urlencoded-byte-serializer
std::string form_urlencoded_byte_serialize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_byte_serialized(out, bytes);
  return out;
}

// URL Standard §concept-urlencoded-serializer
std::string form_urlencoded_serialize(const FormPairs& pairs) {
  std::string out;
  bool first = true;
  for (const auto& [name, value] : pairs) {
    if (!first) out.push_back('&');
    first = false;
    append_byte_serialized(out, name);
    out.push_back('=');
    append_byte_serialized(out, value);
  }
  return out;
}

}  // namespace tovren::url
