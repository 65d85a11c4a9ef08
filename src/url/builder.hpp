// Internal: the URL record under construction, shared by the state machine (parser.cpp) and
// the serializer that turns it into a Url (builder.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "url/encoding.hpp"
#include "url/url.hpp"

namespace tovren::url {
namespace detail {

enum class SchemeKind : std::uint8_t { kNotSpecial, kHttp, kHttps, kWs, kWss, kFtp, kFile };

SchemeKind classify_scheme(std::string_view s);
int default_port(SchemeKind k);

enum class ParserState : std::uint8_t {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

// URL Standard §windows-drive-letter
inline bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

inline bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// URL Standard §start-with-a-windows-drive-letter
inline bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

}  // namespace detail

// Collects the URL record while the state machine runs, then writes the href once. One
// instance per thread is reused so that parsing does not allocate for the scratch strings.
class UrlBuilder {
 public:
  void reset();
  const char* run(std::string_view in, const Url* base);
  [[nodiscard]] Result<Url> finish() const;

 private:
  bool special() const { return kind_ != detail::SchemeKind::kNotSpecial; }
  void set_scheme(std::string_view s) {
    scheme_.assign(s);
    kind_ = detail::classify_scheme(s);
  }
  void copy_authority(const Url& base) {
    username_.assign(base.username());
    password_.assign(base.password());
    host_type_ = base.host_type();
    host_.assign(base.hostname());
    port_ = base.port() ? *base.port() : -1;
  }
  void copy_query(const Url& base) {
    const auto q = base.query();
    has_query_ = q.has_value();
    query_.assign(q ? *q : std::string_view{});
  }
  void start_query(detail::ParserState& state) {
    has_query_ = true;
    query_.clear();
    state = detail::ParserState::kQuery;
  }
  void start_fragment(detail::ParserState& state) {
    has_fragment_ = true;
    fragment_.clear();
    state = detail::ParserState::kFragment;
  }
  // URL Standard §shorten-a-urls-path
  void shorten_path() {
    if (kind_ == detail::SchemeKind::kFile && path_.size() == 3 && path_[0] == '/' &&
        detail::is_normalized_windows_drive_letter(std::string_view(path_).substr(1))) {
      return;
    }
    const std::size_t slash = path_.rfind('/');
    if (slash != std::string::npos) path_.resize(slash);
  }

  std::string scheme_;
  detail::SchemeKind kind_ = detail::SchemeKind::kNotSpecial;
  std::string username_;
  std::string password_;
  HostType host_type_ = HostType::kNone;
  std::string host_;  // serialized
  std::int32_t port_ = -1;
  // The path list kept serialized: "/" before each segment. Segments never contain "/", so the
  // list and this string map one to one; an opaque path is kept as is.
  std::string path_;
  bool opaque_path_ = false;
  bool has_query_ = false;
  std::string query_;
  bool has_fragment_ = false;
  std::string fragment_;
};

}  // namespace tovren::url
