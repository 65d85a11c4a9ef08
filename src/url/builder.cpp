// The URL record under construction, and the URL serializer that writes it out as a Url.
#include "url/builder.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tovren::url {
namespace detail {

// URL Standard §special-scheme
SchemeKind classify_scheme(std::string_view s) {
  // Switching on length first means each input meets at most two literals; matching is exact, so
  // "HTTP" is not special here.
  switch (s.size()) {
    case 2:
      if (s == "ws") return SchemeKind::kWs;
      break;
    case 3:
      if (s == "wss") return SchemeKind::kWss;
      if (s == "ftp") return SchemeKind::kFtp;
      break;
    case 4:
      if (s == "http") return SchemeKind::kHttp;
      if (s == "file") return SchemeKind::kFile;
      break;
    case 5:
      if (s == "https") return SchemeKind::kHttps;
      break;
    default:
      break;
  }
  return SchemeKind::kNotSpecial;
}

int default_port(SchemeKind k) {
  switch (k) {
    case SchemeKind::kHttp:
    case SchemeKind::kWs:
      return 80;
    case SchemeKind::kHttps:
    case SchemeKind::kWss:
      return 443;
    case SchemeKind::kFtp:
      return 21;
    default:
      // -1 means no default port, as for file and non-special schemes.
      return -1;
  }
}

}  // namespace detail

namespace {
// Offset stored for an absent query or fragment; finish refuses any href long enough to reach it.
constexpr std::uint32_t kNpos = 0xFFFFFFFFu;
}

void UrlBuilder::reset() {
  // Keep the scratch capacity between parses, unless a huge input left a huge buffer behind.
  for (std::string* s : {&scheme_, &username_, &password_, &host_, &path_, &query_, &fragment_}) {
    s->clear();
    // Buffers over 64 KiB are released so one huge input does not pin that memory in the reused
    // builder.
    if (s->capacity() > (1u << 16)) s->shrink_to_fit();
  }
  kind_ = detail::SchemeKind::kNotSpecial;
  host_type_ = HostType::kNone;
  port_ = -1;
  opaque_path_ = false;
  has_query_ = false;
  has_fragment_ = false;
}

// URL Standard §concept-url-serializer
Result<Url> UrlBuilder::finish() const {
  const bool has_host = host_type_ != HostType::kNone;
  const bool has_credentials = !username_.empty() || !password_.empty();
  // 3. Without a host, a path starting with an empty segment would read back as a host.
  const bool dot_slash = !has_host && !opaque_path_ && path_.size() > 1 && path_[0] == '/' && path_[1] == '/';
  // An upper bound: the host part counts "//", ":" and "@" for credentials, and 6 for a colon plus
  // up to five port digits, whether written or not.
  const std::size_t size = scheme_.size() + 1 +
                           (has_host ? 2 + username_.size() + password_.size() + 2 + host_.size() + 6 : 0) +
                           (dot_slash ? 2 : 0) + path_.size() + 1 + query_.size() + 1 + fragment_.size();
  // Offsets are 32-bit and kNpos marks absence, so any length from kNpos up is refused.
  if (size >= kNpos) return Error{"URL too long"};

  Url u;
  std::string& h = u.href_;
  h.reserve(size);
  h.append(scheme_);
  u.scheme_end_ = static_cast<std::uint32_t>(h.size());
  h.push_back(':');
  if (has_host) {
    h.append("//");
    h.append(username_);
    u.username_end_ = static_cast<std::uint32_t>(h.size());
    if (!password_.empty()) {
      h.push_back(':');
      h.append(password_);
    }
    if (has_credentials) h.push_back('@');
    u.host_start_ = static_cast<std::uint32_t>(h.size());
    h.append(host_);
    u.host_end_ = static_cast<std::uint32_t>(h.size());
    if (port_ >= 0) {
      char buf[8];
      int len = 0;
      // Digits come out least significant first and are pushed back in reverse; len == 0 makes
      // port 0 write "0". For 8080, buf holds "0808" and "8080" is written.
      for (int v = port_; len == 0 || v != 0; v /= 10) buf[len++] = static_cast<char>('0' + v % 10);
      h.push_back(':');
      while (len > 0) h.push_back(buf[--len]);
    }
  } else {
    // Without a host all three offsets share the position after ":", giving empty username and
    // host ranges.
    u.username_end_ = u.host_start_ = u.host_end_ = static_cast<std::uint32_t>(h.size());
  }
  // Scheme "web+demo", no host and path "//a" give "web+demo:/.//a"; path_start_ is taken after
  // "/.", so the path range still reads "//a".
  if (dot_slash) h.append("/.");
  u.path_start_ = static_cast<std::uint32_t>(h.size());
  h.append(path_);
  // Stays absent unless has_query_, so a "?" with an empty query differs from no query.
  u.query_start_ = kNpos;
  if (has_query_) {
    u.query_start_ = static_cast<std::uint32_t>(h.size());
    h.push_back('?');
    h.append(query_);
  }
  u.fragment_start_ = kNpos;
  if (has_fragment_) {
    u.fragment_start_ = static_cast<std::uint32_t>(h.size());
    h.push_back('#');
    h.append(fragment_);
  }
  u.port_ = port_;
  u.host_type_ = host_type_;
  u.opaque_path_ = opaque_path_;
  return u;
}

}  // namespace tovren::url
