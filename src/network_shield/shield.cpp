// The tracker check every tab address goes through, and the shield's status record.
#include <string>

#include "network_shield/network_shield.hpp"
#include "network_shield/text.hpp"
#include "url/url.hpp"

namespace tovren::network_shield {
namespace {

bool is_tracking_param(std::string_view decoded_name) {
  for (std::string_view p : TRACKING_PARAMS) {
    if (detail::lowercase_equals(decoded_name, p)) return true;
  }
  return false;
}

// Whether any name in the raw query decodes to a tracking parameter. Most queries hold none,
// so this runs without building the decoded pair list.
bool query_has_tracking_param(std::string_view query) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    std::string_view name = pair.substr(0, pair.find('='));
    if (name.find_first_of("%+") == std::string_view::npos) {
      if (is_tracking_param(name)) return true;
      continue;
    }
    std::string spaced(name);
    for (char& c : spaced) {
      if (c == '+') c = ' ';
    }
    if (is_tracking_param(url::percent_decode(spaced))) return true;
  }
  return false;
}

// The host matches `entry` when equal to it or one of its subdomains (label boundary only).
bool host_matches(std::string_view host, std::string_view entry) {
  if (host.size() == entry.size()) return host == entry;
  return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

ShieldVerdict check_url(std::string_view address, NetworkShieldTelemetry& telemetry) {
  // 1. Addresses without an explicit http(s) scheme (compared case-sensitively) are trimmed
  //    and read as https.
  std::string with_scheme;
  std::string_view candidate = address;
  if (!address.starts_with("http://") && !address.starts_with("https://")) {
    with_scheme = "https://";
    with_scheme += detail::trim_unicode_space(address);
    candidate = with_scheme;
  }

  // 2. What does not parse is handed back untouched and counts nothing.
  auto parsed = url::parse(candidate);
  if (!parsed) return ShieldVerdict{std::string(address), {}, std::nullopt, false};
  const url::Url& u = *parsed;

  ShieldVerdict verdict;

  // 3.-4. Serialized hosts are ASCII (domains went through IDNA, others are percent-encoded),
  //       so ASCII lower-casing is the full lower-casing here. A trailing-dot host or an IP
  //       address never equals an entry.
  const std::string host = ascii_lower(u.hostname());
  for (std::string_view entry : TRACKER_HOSTS) {
    if (host_matches(host, entry)) {
      verdict.matched_rule = std::string(entry);
      telemetry.trackers_blocked.fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  verdict.is_blocked = verdict.matched_rule.has_value();

  // 5.-6. Strip tracking pairs; the query is only rewritten when something was dropped.
  const auto query = u.query();
  if (query && query_has_tracking_param(*query)) {
    url::FormPairs kept;
    for (auto& [name, value] : url::form_urlencoded_parse(*query)) {
      if (is_tracking_param(name)) {
        verdict.removed_params.push_back(std::move(name));
      } else {
        kept.emplace_back(std::move(name), std::move(value));
      }
    }
    telemetry.params_stripped.fetch_add(verdict.removed_params.size(), std::memory_order_relaxed);

    // The serialized pairs hold only characters the query setter leaves alone, so splicing
    // them in gives the same serialization as setting the query.
    const std::string& href = u.href();
    const auto query_mark = static_cast<std::size_t>(query->data() - href.data()) - 1;  // the "?"
    std::string clean = href.substr(0, query_mark);
    if (!kept.empty()) {
      clean += '?';
      clean += url::form_urlencoded_serialize(kept);
    }
    if (auto fragment = u.fragment()) {
      clean += '#';
      clean += *fragment;
    }
    verdict.clean_url = std::move(clean);
  } else {
    verdict.clean_url = u.href();
  }
  return verdict;
}

Json to_json(const ShieldVerdict& verdict) {
  Json j;
  j["cleanUrl"] = verdict.clean_url;
  j["isBlocked"] = verdict.is_blocked;
  j["matchedRule"] = verdict.matched_rule ? Json(*verdict.matched_rule) : Json(nullptr);
  j["removedParams"] = verdict.removed_params;
  return j;
}

Json status_json(const NetworkShieldTelemetry& telemetry) {
  Json j;
  j["trackersBlocked"] = telemetry.trackers_blocked.load(std::memory_order_relaxed);
  j["paramsStripped"] = telemetry.params_stripped.load(std::memory_order_relaxed);
  j["dohQueries"] = telemetry.doh_queries.load(std::memory_order_relaxed);
  j["activeFilterRules"] = kActiveFilterRules;
  j["engine"] = std::string(kEngineBanner);
  return j;
}

}  // namespace tovren::network_shield
