/*
 * Checks guard_navigation, which either refuses a navigation to a known tracker host, with a
 * message naming the matched domain, or returns the address with tracking parameters removed. Both
 * outcomes are counted in NetworkShieldTelemetry. Also checks recount_stripped, which adds a strip
 * count reported earlier back onto the counter.
 */
#include <gtest/gtest.h>

#include "network_shield/network_shield.hpp"

namespace tovren::network_shield {
namespace {

TEST(Guard, RefusesTrackersAndCleansTheRest) {
  const struct {
    const char* address;
    bool ok;
    const char* result;  // the cleaned address or the refusal text
    std::uint64_t trackers;
    std::uint64_t params;
  } cases[] = {
      {"https://stats.g.doubleclick.net/x?gclid=1", false,
       "Navigation blocked by Tovren Ad & Tracker Shield (doubleclick.net)", 1, 1},
      {"static.ads-twitter.com/uwt.js", false, "Navigation blocked by Tovren Ad & Tracker Shield (ads-twitter.com)", 1,
       0},
      {"https://example.com/a?utm_source=x&id=3&fbclid=y#top", true, "https://example.com/a?id=3#top", 0, 2},
      {" example.com ", true, "https://example.com/", 0, 0},
      // The shield cannot parse it, so it is not refused here; the tab command reports it.
      {"http://", true, "http://", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Fresh telemetry per case keeps the counts per address.
    NetworkShieldTelemetry shield;
    auto r = guard_navigation(c.address, shield);
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(r.ok() ? *r : r.error(), c.result);
    EXPECT_EQ(shield.trackers_blocked.load(), c.trackers);
    EXPECT_EQ(shield.params_stripped.load(), c.params);
  }
}

TEST(Guard, RecountReplaysOnlyTheStrippedParameters) {
  NetworkShieldTelemetry shield;
  std::size_t stripped = 0;
  // The optional out-parameter receives how many parameters this call removed: utm_source and
  // gclid give 2.
  ASSERT_TRUE(guard_navigation("https://example.com/?utm_source=a&gclid=b", shield, &stripped).ok());
  EXPECT_EQ(stripped, 2u);
  // recount_stripped adds just the given number and leaves trackers alone: 2 from the guard, plus
  // 2, plus 0, makes 4.
  recount_stripped(shield, stripped);
  recount_stripped(shield, 0);
  EXPECT_EQ(shield.params_stripped.load(), 4u);
  EXPECT_EQ(shield.trackers_blocked.load(), 0u);
}

}  // namespace
}  // namespace tovren::network_shield
