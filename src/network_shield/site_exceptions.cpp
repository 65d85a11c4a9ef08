// Sites the user turned the shield off for, grouped by registrable domain.
#include <libpsl.h>

#include <algorithm>

#include "network_shield/network_shield.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::network_shield {
namespace {

// The newest of the list compiled into libpsl and the one the system ships; loaded once.
const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* const ctx = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest != nullptr ? latest : psl_builtin();
  }();
  return ctx;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A serialized host whose last label is a number is an IPv4 address: the host parser turns
// such hosts into addresses or refuses them. Bracketed hosts are IPv6 addresses.
bool is_ip_address(std::string_view host) {
  if (host.starts_with('[')) return true;
  const auto dot = host.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
  return !last.empty() && std::all_of(last.begin(), last.end(), is_digit);
}

// Parses a web address: text with no "scheme://" in front is trimmed and read as https (as
// check_url reads it); any other scheme is not a web site.
std::optional<url::Url> parse_web_address(std::string_view address) {
  std::string with_scheme;
  std::string_view candidate = address;
  if (address.find("://") == std::string_view::npos) {
    with_scheme = "https://";
    with_scheme += text::trim_unicode_space(address);
    candidate = with_scheme;
  }
  auto parsed = url::parse(candidate);
  if (!parsed) return std::nullopt;
  if (parsed->scheme() != "http" && parsed->scheme() != "https") return std::nullopt;
  if (parsed->hostname().empty()) return std::nullopt;
  return std::move(parsed).value();
}

}  // namespace

std::string registrable_domain(std::string_view host) {
  if (host.ends_with('.')) host.remove_suffix(1);
  if (host.empty() || is_ip_address(host)) return std::string(host);
  const std::string owned(host);
  const char* domain = psl_registrable_domain(suffix_list(), owned.c_str());
  // A single label ("localhost") or a host that is itself a public suffix ("github.io") has
  // no registrable part: it is a site of its own.
  return domain != nullptr ? std::string(domain) : owned;
}

std::optional<std::string> site_of(std::string_view address) {
  auto parsed = parse_web_address(address);
  if (!parsed) return std::nullopt;
  return registrable_domain(parsed->hostname());
}

std::optional<std::string> unguarded_address(std::string_view address, const ShieldExceptions& exceptions,
                                             std::string_view from_page) {
  if (exceptions.empty()) return std::nullopt;
  auto parsed = parse_web_address(address);
  if (!parsed) return std::nullopt;
  const bool exempt = exceptions.contains_site(registrable_domain(parsed->hostname())) ||
                      (!from_page.empty() && exceptions.covers(from_page));
  if (!exempt) return std::nullopt;
  return std::move(*parsed).take_href();
}

Result<std::vector<std::string>> ShieldExceptions::replace(const std::vector<std::string>& entries) {
  if (entries.size() > kMaxShieldExceptions) {
    return Error{"at most " + std::to_string(kMaxShieldExceptions) + " sites"};
  }
  std::set<std::string, std::less<>> sites;
  for (const auto& entry : entries) {
    if (entry.size() > kMaxShieldExceptionLength) {
      return Error{"a site is at most " + std::to_string(kMaxShieldExceptionLength) + " bytes"};
    }
    if (auto site = site_of(entry); site && !site->empty()) sites.insert(std::move(*site));
  }
  std::vector<std::string> kept(sites.begin(), sites.end());
  {
    std::lock_guard lock(mu_);
    sites_ = std::move(sites);
    count_.store(sites_.size(), std::memory_order_release);
    generation_.fetch_add(1, std::memory_order_acq_rel);
  }
  return kept;
}

bool ShieldExceptions::contains_site(std::string_view site) const {
  if (empty()) return false;
  std::lock_guard lock(mu_);
  return sites_.find(site) != sites_.end();
}

bool ShieldExceptions::covers(std::string_view address) const {
  if (empty()) return false;
  auto site = site_of(address);
  return site && contains_site(*site);
}

std::vector<std::string> ShieldExceptions::sites() const {
  std::lock_guard lock(mu_);
  return {sites_.begin(), sites_.end()};
}

}  // namespace tovren::network_shield
