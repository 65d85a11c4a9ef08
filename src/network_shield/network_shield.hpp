// Network shield: tracker host list, tracking-parameter stripping and its counters, and the
// DNS-over-HTTPS resolver that the shield dialog uses.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace tovren::net {
class HttpClient;
}

namespace tovren::network_shield {

// Lock-free counters shared by every command that cleans or resolves an address. Created at
// zero for each run; nothing resets or decrements them.
struct NetworkShieldTelemetry {
  std::atomic<std::uint64_t> trackers_blocked{0};
  std::atomic<std::uint64_t> params_stripped{0};
  std::atomic<std::uint64_t> doh_queries{0};
};

// Hosts of advertising, tracking, analytics, fingerprinting and mining services. Order only
// decides which entry is reported when several match (a parent domain listed first wins).
extern const std::array<std::string_view, 74> TRACKER_HOSTS;
// Click and campaign identifiers removed from every query, compared in lower case.
extern const std::array<std::string_view, 21> TRACKING_PARAMS;

// Host entries plus parameter names, reported by the status command.
inline constexpr std::uint64_t kActiveFilterRules =
    std::tuple_size_v<decltype(TRACKER_HOSTS)> + std::tuple_size_v<decltype(TRACKING_PARAMS)>;
inline constexpr std::string_view kEngineBanner = "Tovren Browser Native Wire-Speed Ad & Tracker Shield v4.0";

struct ShieldVerdict {
  std::string clean_url;
  std::vector<std::string> removed_params;  // in query order, as written (form-decoded)
  std::optional<std::string> matched_rule;  // the TRACKER_HOSTS entry that matched
  bool is_blocked = false;                  // matched_rule.has_value()
};

// {cleanUrl, isBlocked, matchedRule, removedParams}
[[nodiscard]] Json to_json(const ShieldVerdict& verdict);

// Checks one address: adds "https://" when it does not start with "http://" or "https://",
// matches its host against TRACKER_HOSTS at label boundaries and strips TRACKING_PARAMS from
// the query. Never fails; an address that does not parse comes back unchanged and counts
// nothing. Safe to call from any thread.
[[nodiscard]] ShieldVerdict check_url(std::string_view address, NetworkShieldTelemetry& telemetry);

// ---- Sites with the shield off -------------------------------------------------------------

// The site a host belongs to: its registrable domain under the public suffix list, so
// "news.example.co.uk" and "www.example.co.uk" are both "example.co.uk". An IP address, a
// single label ("localhost") and a host that is itself a public suffix ("github.io") are sites
// of their own. Expects a serialized host (lower case, IDNA applied); one trailing dot is
// dropped.
[[nodiscard]] std::string registrable_domain(std::string_view host);

// The site of a web address, read as check_url reads it (a bare host is https); nullopt for
// anything that is not an http(s) address with a host.
[[nodiscard]] std::optional<std::string> site_of(std::string_view address);

inline constexpr std::size_t kMaxShieldExceptions = 10000;
inline constexpr std::size_t kMaxShieldExceptionLength = 2048;  // bytes per entry

// The sites whose pages load without the shield. Replaced as a whole by the page; read by the
// navigation guard on any thread and by the shell when it builds a tab's content filter.
class ShieldExceptions {
 public:
  // Replaces the set. Each entry may be a site, a host or an address and is kept as its site;
  // entries that name no web site are dropped. Answers the set as kept, sorted, or a reason
  // when there are more than kMaxShieldExceptions entries or one is longer than
  // kMaxShieldExceptionLength (the set is then unchanged).
  [[nodiscard]] Result<std::vector<std::string>> replace(const std::vector<std::string>& entries);

  [[nodiscard]] bool empty() const noexcept { return count_.load(std::memory_order_acquire) == 0; }
  [[nodiscard]] bool contains_site(std::string_view site) const;
  // True when the address's site is in the set.
  [[nodiscard]] bool covers(std::string_view address) const;
  [[nodiscard]] std::vector<std::string> sites() const;
  // Grows on every replace: a verdict kept from an older generation may no longer hold.
  [[nodiscard]] std::uint64_t generation() const noexcept { return generation_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex mu_;
  std::set<std::string, std::less<>> sites_;
  std::atomic<std::size_t> count_{0};
  std::atomic<std::uint64_t> generation_{0};
};

// When a navigation to `address` goes around the shield: its site is excepted, or it is started
// by a page (`from_page`, empty for an address the user typed) whose site is excepted. Then
// the address to load as it stands (a bare host read as https); otherwise nullopt.
[[nodiscard]] std::optional<std::string> unguarded_address(std::string_view address, const ShieldExceptions& exceptions,
                                                           std::string_view from_page = {});

// The content filter of tab web views, as a WebKit content-blocker rule list: every request to
// one of `hosts` or its sub-domains is blocked, except in pages whose top-level address is on
// one of `excepted_sites` (or a sub-domain of one), where nothing is blocked.
[[nodiscard]] std::string content_filter_rules(const std::vector<std::string>& hosts,
                                               const std::vector<std::string>& excepted_sites = {});

// ---- Navigation guard --------------------------------------------------------------------

// Runs check_url on an address a page wants to open: the cleaned address to load, or the
// refusal text "Navigation blocked by Tovren Ad & Tracker Shield (<rule>)" for a tracker host.
// An address the shield cannot parse is passed through unchanged (the caller decides whether
// it may be loaded). Counts exactly as check_url does; `stripped`, when given, receives the
// number of tracking parameters removed and counted.
[[nodiscard]] Result<std::string> guard_navigation(std::string_view address, NetworkShieldTelemetry& telemetry,
                                                   std::size_t* stripped = nullptr);

// The guard with the user's exceptions: a navigation that unguarded_address lets through is
// neither refused nor cleaned and counts nothing (`stripped` receives 0).
[[nodiscard]] Result<std::string> guard_navigation(std::string_view address, NetworkShieldTelemetry& telemetry,
                                                   const ShieldExceptions& exceptions, std::string_view from_page,
                                                   std::size_t* stripped = nullptr);

// The refusal text of guard_navigation for a tracker host matched by `rule`.
[[nodiscard]] std::string blocked_navigation_text(std::string_view rule);

// Counts `stripped` tracking parameters again without a check: an address already guarded
// replays the counting of its known verdict.
void recount_stripped(NetworkShieldTelemetry& telemetry, std::size_t stripped);

// {trackersBlocked, paramsStripped, dohQueries, activeFilterRules, engine}
[[nodiscard]] Json status_json(const NetworkShieldTelemetry& telemetry);

// ---- DNS-over-HTTPS ----------------------------------------------------------------------

struct DohAnswer {
  std::string name;
  std::string data;
  std::uint32_t record_type = 1;
  std::uint32_t ttl = 60;
};

struct DohResolution {
  bool ok = true;
  std::string domain;    // the name actually asked for
  std::string provider;  // display label
  std::uint64_t latency_ms = 0;
  bool dnssec_authenticated = false;
  bool blocked_malware_or_ad = false;
  std::vector<DohAnswer> answers;
};

// {name, recordType, ttl, data}
[[nodiscard]] Json to_json(const DohAnswer& answer);
// {ok, domain, provider, latencyMs, dnssecAuthenticated, blockedMalwareOrAd, answers}
[[nodiscard]] Json to_json(const DohResolution& resolution);

// The name sent to the resolver: trimmed, leading "https://" and "http://" runs removed, cut
// at the first "/".
[[nodiscard]] std::string doh_query_name(std::string_view domain);

// Builds a DohResolution from a resolver's DNS JSON answer body; the error is the
// "Invalid DoH JSON: " text.
[[nodiscard]] Result<DohResolution> parse_doh_answer(std::string_view body);

// Looks up the A records of `domain` through "mullvad", "quad9" or (anything else, or
// nothing) Cloudflare. Counts the lookup before sending; `done` runs once, on the HTTP
// client's I/O thread, with the resolution or a "DoH transport error: " / "Invalid DoH JSON: "
// text.
void resolve_doh(net::HttpClient& http, NetworkShieldTelemetry& telemetry, std::string_view domain,
                 const std::optional<std::string>& provider, std::function<void(Result<DohResolution>)> done);

}  // namespace tovren::network_shield
