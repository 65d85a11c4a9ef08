// Url accessors: views into the href kept at parse time.
#include <string_view>

#include "url/url.hpp"

namespace tovren::url {
namespace {
// Marks a missing query or fragment in query_start_ and fragment_start_.
constexpr std::uint32_t kNpos = 0xFFFFFFFFu;
}

std::string_view Url::href_without_fragment() const {
  std::string_view h = href_;
  return fragment_start_ == kNpos ? h : h.substr(0, fragment_start_);
}

std::string_view Url::scheme() const { return std::string_view(href_).substr(0, scheme_end_); }

// One byte longer than scheme(), so it takes in the ':' at scheme_end_.
std::string_view Url::protocol() const { return std::string_view(href_).substr(0, scheme_end_ + 1); }

bool Url::has_credentials() const { return host_type_ != HostType::kNone && host_start_ > scheme_end_ + 3; }

std::string_view Url::username() const {
  if (host_type_ == HostType::kNone) return {};
  // The username runs from just after "://" up to username_end_.
  return std::string_view(href_).substr(scheme_end_ + 3, username_end_ - (scheme_end_ + 3));
}

std::string_view Url::password() const {
  // "user:pass@": the password sits between the ':' at username_end_ and the '@' before the host.
  if (host_type_ == HostType::kNone || host_start_ <= username_end_ + 1 || href_[username_end_] != ':') return {};
  return std::string_view(href_).substr(username_end_ + 1, host_start_ - 1 - (username_end_ + 1));
}

std::string_view Url::hostname() const {
  if (host_type_ == HostType::kNone) return {};
  return std::string_view(href_).substr(host_start_, host_end_ - host_start_);
}

std::string_view Url::host() const {
  if (host_type_ == HostType::kNone) return {};
  // The port, when present, runs from the host's end up to the path.
  const std::uint32_t end = port_ >= 0 ? path_start_ : host_end_;
  return std::string_view(href_).substr(host_start_, end - host_start_);
}

std::optional<std::uint16_t> Url::port() const {
  if (port_ < 0) return std::nullopt;
  return static_cast<std::uint16_t>(port_);
}

std::string_view Url::port_text() const {
  if (port_ < 0) return {};
  // Skips the ':' at host_end_.
  return std::string_view(href_).substr(host_end_ + 1, path_start_ - (host_end_ + 1));
}

std::string_view Url::pathname() const {
  const std::uint32_t end =
      query_start_ != kNpos ? query_start_ : (fragment_start_ != kNpos ? fragment_start_ : href_.size());
  return std::string_view(href_).substr(path_start_, end - path_start_);
}

std::optional<std::string_view> Url::query() const {
  if (query_start_ == kNpos) return std::nullopt;
  const std::uint32_t end = fragment_start_ != kNpos ? fragment_start_ : href_.size();
  // Leaves out the '?'. A present but empty query gives "", unlike nullopt for no query at all.
  return std::string_view(href_).substr(query_start_ + 1, end - (query_start_ + 1));
}

std::string_view Url::search() const {
  if (query_start_ == kNpos) return {};
  const std::uint32_t end = fragment_start_ != kNpos ? fragment_start_ : href_.size();
  // A lone "?" reads as "", as the JavaScript getter does.
  if (end - query_start_ <= 1) return {};
  return std::string_view(href_).substr(query_start_, end - query_start_);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_start_ == kNpos) return std::nullopt;
  return std::string_view(href_).substr(fragment_start_ + 1);
}

std::string_view Url::hash() const {
  // A lone "#" reads as "" in the same way.
  if (fragment_start_ == kNpos || href_.size() - fragment_start_ <= 1) return {};
  return std::string_view(href_).substr(fragment_start_);
}

bool Url::is_special() const {
  const std::string_view s = scheme();
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

}  // namespace tovren::url
