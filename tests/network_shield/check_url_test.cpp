/*
 * Tests check_url, which turns an address into a verdict: a cleaned address, whether its host
 * matches an entry in TRACKER_HOSTS, and which query parameters named in TRACKING_PARAMS were
 * removed. As it works it adds to the counters in a NetworkShieldTelemetry. Each table row gets
 * one call against a fresh telemetry, so every counter delta belongs to that row alone. Further
 * tests check the JSON shapes of a verdict and of the status, counting across calls and threads,
 * and the size, characters and order of the two lists that drive matching.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "network_shield/network_shield.hpp"

namespace tovren::network_shield {
namespace {

// One row of kCases. rule is the list entry the host should match and is empty when the address is
// not blocked. params_added is the expected rise in params_stripped, which equals the number of
// removed names in every row. Unparseable input is expected back exactly as given, with nothing
// counted.
struct Case {
  const char* why;
  std::string input;
  std::string clean_url;
  std::vector<std::string> removed;
  std::optional<std::string> rule;
  std::uint64_t params_added;
};

// Every row also checks the counter deltas: one blocked tracker per call with a rule, and one
// stripped parameter per removed name.
const Case kCases[] = {
    // Scheme default and trimming.
    {"bare host gains the scheme and the root path", "example.com", "https://example.com/", {}, {}, 0},
    {"bare host with path", "example.com/a/b?x=1", "https://example.com/a/b?x=1", {}, {}, 0},
    {"blanks around a schemeless address are trimmed", " \t example.com/p \n", "https://example.com/p", {}, {}, 0},
    {"Unicode blanks are trimmed too", "\u00a0\u3000example.com\u2003", "https://example.com/", {}, {}, 0},
    {"http keeps its scheme", "http://example.com/a", "http://example.com/a", {}, {}, 0},
    {"the scheme test is case-sensitive", "HTTP://example.com/", "https://http//example.com/", {}, {}, 0},
    // Unparseable input comes back exactly as given.
    {"empty", "", "", {}, {}, 0},
    {"all blank", "   ", "   ", {}, {}, 0},
    {"scheme alone", "http://", "http://", {}, {}, 0},
    {"bad port", "  example.com:99999 ", "  example.com:99999 ", {}, {}, 0},
    // Host matching.
    {"exact entry", "https://doubleclick.net/x", "https://doubleclick.net/x", {}, "doubleclick.net", 0},
    {"deeper subdomain",
     "https://stats.g.doubleclick.net/",
     "https://stats.g.doubleclick.net/",
     {},
     "doubleclick.net",
     0},
    {"host case is folded", "https://Ads.DoubleClick.NET/", "https://ads.doubleclick.net/", {}, "doubleclick.net", 0},
    {"schemeless tracker",
     "connect.facebook.net/en_US/fbevents.js",
     "https://connect.facebook.net/en_US/fbevents.js",
     {},
     "connect.facebook.net",
     0},
    {"shared trailing characters without a dot",
     "https://notdoubleclick.net/",
     "https://notdoubleclick.net/",
     {},
     {},
     0},
    {"entry inside a longer label", "https://doubleclick.network/", "https://doubleclick.network/", {}, {}, 0},
    {"trailing dot host", "https://doubleclick.net./", "https://doubleclick.net./", {}, {}, 0},
    {"subdomain of a seven-character entry", "https://sc.2o7.net/b/ss", "https://sc.2o7.net/b/ss", {}, "2o7.net", 0},
    {"seven-character entry inside a longer label", "https://x2o7.net/", "https://x2o7.net/", {}, {}, 0},
    {"port does not matter", "https://hotjar.com:8443/", "https://hotjar.com:8443/", {}, "hotjar.com", 0},
    {"tracker name only in the path",
     "https://example.com/doubleclick.net",
     "https://example.com/doubleclick.net",
     {},
     {},
     0},
    {"IPv4 host", "http://10.0.0.1/", "http://10.0.0.1/", {}, {}, 0},
    {"IPv6 host", "http://[::1]/", "http://[::1]/", {}, {}, 0},
    {"page-ad host reports its parent entry",
     "https://pagead2.googlesyndication.com/pagead/js",
     "https://pagead2.googlesyndication.com/pagead/js",
     {},
     "googlesyndication.com",
     0},
    {"ad script host reports its parent entry",
     "https://static.ads-twitter.com/uwt.js",
     "https://static.ads-twitter.com/uwt.js",
     {},
     "ads-twitter.com",
     0},
    // Parameter stripping.
    {"names as written, in query order",
     "https://example.com/?utm_source=a&q=1&UTM_SOURCE=b",
     "https://example.com/?q=1",
     {"utm_source", "UTM_SOURCE"},
     {},
     2},
    {"no pair left: query removed, fragment kept",
     "https://example.com/p?gclid=x#frag",
     "https://example.com/p#frag",
     {"gclid"},
     {},
     1},
    {"kept pairs are re-encoded",
     "https://example.com/?fbclid=1&a=b%20c&flag&q=a/b",
     "https://example.com/?a=b+c&flag=&q=a%2Fb",
     {"fbclid"},
     {},
     1},
    {"nothing removed: query left as parsed",
     "https://example.com/?a=b%20c&flag",
     "https://example.com/?a=b%20c&flag",
     {},
     {},
     0},
    {"empty query left alone", "https://example.com/?", "https://example.com/?", {}, {}, 0},
    {"percent-encoded name is decoded",
     "https://example.com/?utm%5Fmedium=x&k=v",
     "https://example.com/?k=v",
     {"utm_medium"},
     {},
     1},
    {"a plus in the name is a space, not a match",
     "https://example.com/?utm+source=x",
     "https://example.com/?utm+source=x",
     {},
     {},
     0},
    {"value-less tracking name", "https://example.com/?yclid", "https://example.com/", {"yclid"}, {}, 1},
    {"empty pairs vanish with the query",
     "https://example.com/?&&igshid=1&",
     "https://example.com/",
     {"igshid"},
     {},
     1},
    {"KELVIN SIGN lower-cases to k",
     "https://example.com/?MSCL%E2%84%AAID=1&a=1",
     "https://example.com/?a=1",
     {"MSCL\u212AID"},
     {},
     1},
    {"other non-ASCII never matches",
     "https://example.com/?gcl%C4%B1d=1",
     "https://example.com/?gcl%C4%B1d=1",
     {},
     {},
     0},
    {"fragment text is not a query", "https://example.com/#?gclid=1", "https://example.com/#?gclid=1", {}, {}, 0},
    {"blocked and stripped at once",
     "www.google-analytics.com/collect?utm_campaign=x&v=1&_hsenc=y",
     "https://www.google-analytics.com/collect?v=1",
     {"utm_campaign", "_hsenc"},
     "google-analytics.com",
     2},
};

TEST(CheckUrl, Cases) {
  for (const Case& c : kCases) {
    // SCOPED_TRACE adds the row's description to any failure inside this iteration.
    SCOPED_TRACE(c.why);
    // A fresh telemetry per row, so the counts are this call's alone.
    NetworkShieldTelemetry t;
    ShieldVerdict v = check_url(c.input, t);
    EXPECT_EQ(v.clean_url, c.clean_url);
    EXPECT_EQ(v.removed_params, c.removed);
    EXPECT_EQ(v.matched_rule, c.rule);
    // A verdict is blocked exactly when some entry matched.
    EXPECT_EQ(v.is_blocked, c.rule.has_value());
    EXPECT_EQ(t.trackers_blocked.load(), c.rule ? 1u : 0u);
    EXPECT_EQ(t.params_stripped.load(), c.params_added);
    // doh_queries stays 0 because check_url never adds to it.
    EXPECT_EQ(t.doh_queries.load(), 0u);
  }
}

TEST(CheckUrl, VerdictJsonKeyOrder) {
  // The dumps list keys alphabetically, which is how nlohmann::json orders object keys by default;
  // matchedRule is null and removedParams is an empty array when nothing applies.
  NetworkShieldTelemetry t;
  EXPECT_EQ(
      to_json(check_url("https://adnxs.com/?gclid=1&x=2", t)).dump(),
      R"({"cleanUrl":"https://adnxs.com/?x=2","isBlocked":true,"matchedRule":"adnxs.com","removedParams":["gclid"]})");
  EXPECT_EQ(to_json(check_url("example.org", t)).dump(),
            R"({"cleanUrl":"https://example.org/","isBlocked":false,"matchedRule":null,"removedParams":[]})");
}

TEST(CheckUrl, StatusCountsAcrossCalls) {
  NetworkShieldTelemetry t;
  // Before any call every counter is 0, and activeFilterRules and engine are fixed values.
  EXPECT_EQ(status_json(t).dump(), R"({"trackersBlocked":0,"paramsStripped":0,"dohQueries":0,"activeFilterRules":95,)"
                                   R"("engine":"Tovren Browser Native Wire-Speed Ad & Tracker Shield v4.0"})");
  (void)check_url("https://criteo.com/?utm_id=1", t);
  (void)check_url("https://example.com/?utm_id=1&utm_term=2", t);
  (void)check_url("not a url at all://", t);
  // Three calls: one blocked host with one stripped parameter, an ordinary host with two, and
  // input that yields nothing, so 1 tracker and 3 parameters in all.
  const Json s = status_json(t);
  EXPECT_EQ(s["trackersBlocked"], 1);
  EXPECT_EQ(s["paramsStripped"], 3);
}

TEST(TrackerLists, ShapeOfTheLists) {
  std::size_t total = 0;
  std::set<std::string_view> seen;
  for (std::string_view h : TRACKER_HOSTS) {
    SCOPED_TRACE(std::string(h));
    total += h.size();
    // Every host is 7 to 29 characters of lower-case letters, digits, dots and hyphens, with no
    // duplicates.
    EXPECT_GE(h.size(), 7u);
    EXPECT_LE(h.size(), 29u);
    EXPECT_TRUE(seen.insert(h).second) << "duplicate";
    for (char c : h) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-');
  }
  // The summed lengths catch an entry added, removed or changed in length.
  EXPECT_EQ(total, 1034u);
  std::set<std::string_view> params(TRACKING_PARAMS.begin(), TRACKING_PARAMS.end());
  EXPECT_EQ(params.size(), TRACKING_PARAMS.size());
  // The status's rule count is the two list sizes added together.
  EXPECT_EQ(TRACKER_HOSTS.size() + TRACKING_PARAMS.size(), kActiveFilterRules);
}

// Each entry reports itself, except the two subdomains whose parents come first; so no entry
// is accidentally hidden by an earlier, broader one.
TEST(TrackerLists, EveryEntryReportsItselfExceptTheTwoSubdomains) {
  for (std::size_t i = 0; i < TRACKER_HOSTS.size(); ++i) {
    NetworkShieldTelemetry t;
    std::string host(TRACKER_HOSTS[i]);
    ShieldVerdict v = check_url("https://" + host + "/", t);
    // Entries 4 and 15 are expected to report entries 1 and 14 instead. Matching reports the first
    // matching entry in list order, and each of these two has its parent listed before it.
    std::string_view expected = i == 4 ? TRACKER_HOSTS[1] : i == 15 ? TRACKER_HOSTS[14] : TRACKER_HOSTS[i];
    EXPECT_EQ(v.matched_rule, std::string(expected)) << host;
    EXPECT_EQ(t.trackers_blocked.load(), 1u) << host;
  }
}

TEST(CheckUrl, ConcurrentCallsAddUpExactly) {
  NetworkShieldTelemetry t;
  constexpr int kThreads = 8;
  constexpr int kCalls = 5000;
  std::vector<std::thread> threads;
  // Eight threads share one telemetry and make 5000 calls each.
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&t, i] {
      for (int n = 0; n < kCalls; ++n) {
        // One tracker and two parameters, or no tracker and one parameter.
        if ((n + i) % 2 == 0) {
          (void)check_url("https://px.ads.linkedin.com/collect?li_fat_id=1&mc_cid=2&k=v", t);
        } else {
          (void)check_url("https://example.com/?ttclid=" + std::to_string(n), t);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // (n + i) % 2 splits each thread's 5000 calls evenly, so 20000 of all 40000 calls take each
  // branch.
  constexpr std::uint64_t kHalf = kThreads * kCalls / 2;
  EXPECT_EQ(t.trackers_blocked.load(), kHalf);
  // The 20000 blocked calls strip two parameters each and the other 20000 strip one, for 60000 in
  // total; exact totals need every increment to be atomic.
  EXPECT_EQ(t.params_stripped.load(), kHalf * 2 + kHalf);
}

}  // namespace
}  // namespace tovren::network_shield
