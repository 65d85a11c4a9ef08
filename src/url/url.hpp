// WHATWG URL parsing and serialization, after the URL Standard.
//
// A Url is an immutable, already-serialized value: the parser writes the href once and keeps
// offsets into it, so every accessor is a cheap view into `href()`. Views stay valid as long as
// the Url they came from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace tovren::url {

enum class HostType : std::uint8_t {
  kNone,    // null host (e.g. "mailto:x", "foo:/path")
  kEmpty,   // empty host ("file:///x", "foo:///x")
  kDomain,  // ASCII domain, already through IDNA
  kIPv4,
  kIPv6,
  kOpaque,  // host of a non-special scheme, percent-encoded as written
};

class Url {
 public:
  // The URL serialization, fragment included; the same as JavaScript's `url.href`.
  [[nodiscard]] const std::string& href() const { return href_; }
  // Hands the serialization over without a copy; the URL is left empty.
  [[nodiscard]] std::string take_href() && { return std::move(href_); }
  // The serialization without "#fragment".
  [[nodiscard]] std::string_view href_without_fragment() const;

  // Raw record fields.
  [[nodiscard]] std::string_view scheme() const;  // "https"
  [[nodiscard]] std::string_view username() const;
  [[nodiscard]] std::string_view password() const;
  [[nodiscard]] HostType host_type() const { return host_type_; }
  [[nodiscard]] std::optional<std::uint16_t> port() const;
  [[nodiscard]] std::optional<std::string_view> query() const;     // without "?"; nullopt when null
  [[nodiscard]] std::optional<std::string_view> fragment() const;  // without "#"; nullopt when null
  [[nodiscard]] bool has_opaque_path() const { return opaque_path_; }
  [[nodiscard]] bool is_special() const;
  [[nodiscard]] bool has_credentials() const;

  // Accessors matching the JavaScript URL getters.
  [[nodiscard]] std::string_view protocol() const;   // "https:"
  [[nodiscard]] std::string_view host() const;       // hostname plus ":port"; "" when null
  [[nodiscard]] std::string_view hostname() const;   // serialized host; "" when null
  [[nodiscard]] std::string_view port_text() const;  // "" when the port is null
  [[nodiscard]] std::string_view pathname() const;   // serialized path, opaque path included
  [[nodiscard]] std::string_view search() const;     // "?query", or "" when the query is null or empty
  [[nodiscard]] std::string_view hash() const;       // "#fragment", or "" when null or empty

  friend bool operator==(const Url& a, const Url& b) { return a.href_ == b.href_; }

 private:
  friend class UrlBuilder;
  Url() = default;

  std::string href_;
  // Offsets into href_. Layout:
  //   scheme ":" ["//" [username [":" password] "@"] host [":" port]] ["/."] path ["?" query] ["#" fragment]
  std::uint32_t scheme_end_ = 0;    // index of the ':' after the scheme
  std::uint32_t username_end_ = 0;  // username is [scheme_end_ + 3, username_end_)
  std::uint32_t host_start_ = 0;
  std::uint32_t host_end_ = 0;
  std::uint32_t path_start_ = 0;
  std::uint32_t query_start_ = 0;     // index of '?', or kNpos
  std::uint32_t fragment_start_ = 0;  // index of '#', or kNpos
  std::int32_t port_ = -1;            // -1 when null
  HostType host_type_ = HostType::kNone;
  bool opaque_path_ = false;
};

// Runs the basic URL parser on `input` (arbitrary bytes; invalid UTF-8 reads as U+FFFD), against
// `base` when given. The error text says briefly why the input is not a URL.
[[nodiscard]] Result<Url> parse(std::string_view input, const Url* base = nullptr);

// Percent-encode sets (URL Standard §percent-encoded-bytes).
enum class EncodeSet : std::uint8_t {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
  kFormUrlencoded,
};

// Percent-encodes every byte of `bytes` that is in `set` as "%XX" (upper-case hex).
[[nodiscard]] std::string percent_encode(std::string_view bytes, EncodeSet set);
// Decodes every "%XX" with two hex digits into its byte; anything else is kept as is.
[[nodiscard]] std::string percent_decode(std::string_view input);

// application/x-www-form-urlencoded (URL Standard §application/x-www-form-urlencoded)
using FormPairs = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] FormPairs form_urlencoded_parse(std::string_view input);
[[nodiscard]] std::string form_urlencoded_serialize(const FormPairs& pairs);
// One name or value: ASCII alphanumerics and "*-._" kept, space as "+", the rest "%XX".
[[nodiscard]] std::string form_urlencoded_byte_serialize(std::string_view bytes);

}  // namespace tovren::url
