// Network shield: tracker host list, tracking-parameter stripping and its counters, and the
// DNS-over-HTTPS resolver that the shield dialog uses.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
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

// ---- Navigation guard --------------------------------------------------------------------

// Runs check_url on an address a page wants to open: the cleaned address to load, or the
// refusal text "Navigation blocked by Tovren Ad & Tracker Shield (<rule>)" for a tracker host.
// An address the shield cannot parse is passed through unchanged (the caller decides whether
// it may be loaded). Counts exactly as check_url does; `stripped`, when given, receives the
// number of tracking parameters removed and counted.
[[nodiscard]] Result<std::string> guard_navigation(std::string_view address, NetworkShieldTelemetry& telemetry,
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
