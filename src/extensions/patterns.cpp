// Content-script match patterns. Only the host part of a pattern counts: its scheme, port and
// path are ignored, and "*.example.com" also matches example.com itself.
#include "extensions/patterns.hpp"

#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::extensions {
namespace detail {
namespace {

std::string_view strip_repeated(std::string_view s, std::string_view prefix) {
  while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

}  // namespace

bool is_universal_pattern(std::string_view p) {
  return p == "<all_urls>" || p == "*://*/*" || p == "http://*/*" || p == "https://*/*";
}

std::string pattern_host(std::string_view p) {
  p = strip_repeated(p, "*://");
  p = strip_repeated(p, "https://");
  p = strip_repeated(p, "http://");
  p = strip_repeated(p, "*.");
  p = p.substr(0, p.find('/'));
  // Hosts are ASCII once parsed, so a pattern whose lower-case form is not ASCII matches none.
  return text::lowercase_if_ascii(p).value_or(std::string());
}

bool host_in(std::string_view host, std::string_view suffix) {
  if (suffix.empty()) return false;
  if (host.size() == suffix.size()) return host == suffix;
  return host.size() > suffix.size() && host.ends_with(suffix) && host[host.size() - suffix.size() - 1] == '.';
}

std::optional<std::string> url_host(std::string_view url) {
  auto parsed = url::parse(url);
  if (!parsed) return std::nullopt;
  // Serialized hosts are ASCII: ASCII lower-casing is their full lower-casing.
  return text::lowercase_if_ascii(parsed->hostname()).value_or(std::string());
}

}  // namespace detail

void prepare_patterns(Mv3Extension& ext) {
  ext.host_suffixes.clear();
  ext.matches_all = false;
  for (const std::string& pattern : ext.match_patterns) {
    std::string_view trimmed = text::trim_unicode_space(pattern);
    if (detail::is_universal_pattern(trimmed)) {
      ext.matches_all = true;
    } else if (std::string host = detail::pattern_host(trimmed); !host.empty()) {
      ext.host_suffixes.push_back(std::move(host));
    }
  }
}

bool pattern_matches(std::string_view pattern, std::string_view url) {
  std::string_view trimmed = text::trim_unicode_space(pattern);
  if (detail::is_universal_pattern(trimmed)) return true;
  auto host = detail::url_host(url);
  return host && detail::host_in(*host, detail::pattern_host(trimmed));
}

}  // namespace tovren::extensions
