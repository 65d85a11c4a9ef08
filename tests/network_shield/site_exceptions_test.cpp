#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>

#include "network_shield/network_shield.hpp"

namespace tovren::network_shield {
namespace {

TEST(SiteExceptions, GroupsAddressesByRegistrableDomain) {
  const struct {
    const char* address;
    const char* site;  // nullptr: not a web site
  } cases[] = {
      // Two-part public suffixes: the registrable domain is one label more.
      {"https://news.example.co.uk/a", "example.co.uk"},
      {"https://www.example.co.uk/", "example.co.uk"},
      {"https://a.b.c.example.com.au/", "example.com.au"},
      // Hosted-platform suffixes from the list's private section keep users apart.
      {"https://alice.github.io/", "alice.github.io"},
      {"https://bob.github.io/", "bob.github.io"},
      // A wildcard rule (*.kawasaki.jp) makes every second-level label a suffix.
      {"https://www.shop.kawasaki.jp/", "www.shop.kawasaki.jp"},
      // Case, a trailing dot, an explicit port and no scheme do not change the site.
      {"HTTPS://WWW.Example.COM:8443/x", "example.com"},
      {"https://example.com./", "example.com"},
      {"  Example.com/path  ", "example.com"},
      // Internationalized names are grouped in their ASCII form.
      {"https://www.bücher.de/", "xn--bcher-kva.de"},
      {"https://shop.пример.рф/", "xn--e1afmkfd.xn--p1ai"},
      // IP addresses and single labels are sites of their own.
      {"http://127.0.0.1:8080/", "127.0.0.1"},
      {"http://192.168.1.20/", "192.168.1.20"},
      {"http://0x7f.1/", "127.0.0.1"},
      {"http://[::1]:3000/", "[::1]"},
      {"http://localhost:5173/", "localhost"},
      {"http://intranet/", "intranet"},
      // A host that is itself a public suffix.
      {"https://github.io/", "github.io"},
      {"https://co.uk/", "co.uk"},
      // Not web sites.
      {"ftp://example.com/", nullptr},
      {"about:blank", nullptr},
      {"https://", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto site = site_of(c.address);
    if (c.site == nullptr) {
      EXPECT_FALSE(site.has_value()) << *site;
    } else {
      ASSERT_TRUE(site.has_value());
      EXPECT_EQ(*site, c.site);
    }
  }
}

TEST(SiteExceptions, ReplaceKeepsOneSortedEntryPerSite) {
  ShieldExceptions exceptions;
  EXPECT_TRUE(exceptions.empty());
  const auto before = exceptions.generation();
  auto kept = exceptions.replace({"https://www.example.co.uk/login", "news.example.co.uk", "Shop.Example.com",
                                  "not a site at all", "ftp://files.example.org/", "example.com"});
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(*kept, (std::vector<std::string>{"example.co.uk", "example.com"}));
  EXPECT_EQ(exceptions.sites(), *kept);
  EXPECT_GT(exceptions.generation(), before);
  EXPECT_TRUE(exceptions.covers("https://checkout.example.com/pay"));
  EXPECT_TRUE(exceptions.covers("http://example.co.uk"));
  EXPECT_FALSE(exceptions.covers("https://example.org/"));
  EXPECT_FALSE(exceptions.covers("https://example.com.evil.net/"));

  ASSERT_TRUE(exceptions.replace({}).ok());
  EXPECT_TRUE(exceptions.empty());
  EXPECT_FALSE(exceptions.covers("https://example.com/"));
}

TEST(SiteExceptions, OversizedInputLeavesTheSetUnchanged) {
  ShieldExceptions exceptions;
  ASSERT_TRUE(exceptions.replace({"example.com"}).ok());
  const auto generation = exceptions.generation();
  EXPECT_FALSE(exceptions.replace(std::vector<std::string>(kMaxShieldExceptions + 1, "example.org")).ok());
  EXPECT_FALSE(exceptions.replace({std::string(kMaxShieldExceptionLength + 1, 'a')}).ok());
  EXPECT_EQ(exceptions.sites(), std::vector<std::string>{"example.com"});
  EXPECT_EQ(exceptions.generation(), generation);
}

TEST(SiteExceptions, GuardLetsExceptedNavigationsThroughUncounted) {
  ShieldExceptions exceptions;
  ASSERT_TRUE(exceptions.replace({"shop.example.com", "127.0.0.1"}).ok());
  const struct {
    const char* address;
    const char* from_page;  // "" for an address typed by the user
    bool ok;
    const char* result;
    std::uint64_t trackers;
    std::uint64_t params;
  } cases[] = {
      // An excepted site keeps its tracking parameters and is not counted.
      {"https://www.example.com/a?utm_source=x&id=3", "", true, "https://www.example.com/a?utm_source=x&id=3", 0, 0},
      {"example.com/?gclid=1", "", true, "https://example.com/?gclid=1", 0, 0},
      {"http://127.0.0.1:9/?fbclid=2", "", true, "http://127.0.0.1:9/?fbclid=2", 0, 0},
      // A page of an excepted site may go through a tracker host (a sign-in redirect).
      {"https://stats.g.doubleclick.net/r?utm_source=x", "https://login.example.com/", true,
       "https://stats.g.doubleclick.net/r?utm_source=x", 0, 0},
      // Typed addresses of other sites are guarded as always, whatever the tab shows.
      {"https://stats.g.doubleclick.net/r", "", false,
       "Navigation blocked by Tovren Ad & Tracker Shield (doubleclick.net)", 1, 0},
      {"https://example.org/?utm_source=x&id=3", "", true, "https://example.org/?id=3", 0, 1},
      // So are navigations started by pages of other sites.
      {"https://example.org/?utm_medium=y", "https://example.net/", true, "https://example.org/", 0, 1},
      // A look-alike host is another site.
      {"https://example.com.evil.net/?gclid=1", "", true, "https://example.com.evil.net/", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    NetworkShieldTelemetry shield;
    std::size_t stripped = 99;
    auto r = guard_navigation(c.address, shield, exceptions, c.from_page, &stripped);
    ASSERT_EQ(r.ok(), c.ok);
    EXPECT_EQ(r.ok() ? *r : r.error(), c.result);
    EXPECT_EQ(shield.trackers_blocked.load(), c.trackers);
    EXPECT_EQ(shield.params_stripped.load(), c.params);
    if (r.ok()) {
      EXPECT_EQ(stripped, c.params);
    }
  }
}

TEST(SiteExceptions, GuardWithAnEmptySetIsThePlainGuard) {
  ShieldExceptions none;
  NetworkShieldTelemetry a;
  NetworkShieldTelemetry b;
  for (const char* address : {"https://example.com/?utm_source=x", "https://ad.doubleclick.net/", "http://"}) {
    SCOPED_TRACE(address);
    auto with = guard_navigation(address, a, none, "https://example.com/");
    auto without = guard_navigation(address, b);
    ASSERT_EQ(with.ok(), without.ok());
    EXPECT_EQ(with.ok() ? *with : with.error(), without.ok() ? *without : without.error());
  }
  EXPECT_EQ(a.trackers_blocked.load(), b.trackers_blocked.load());
  EXPECT_EQ(a.params_stripped.load(), b.params_stripped.load());
}

TEST(SiteExceptions, FilterLiftsItsBlocksOnlyUnderAnExceptedTopLevelSite) {
  const auto rules = nlohmann::json::parse(
      content_filter_rules({"doubleclick.net", "tracker.test"}, {"example.co.uk", "127.0.0.1", "[::1]"}));
  ASSERT_EQ(rules.size(), 5u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(rules[i]["action"]["type"], "block");
    EXPECT_FALSE(rules[i]["trigger"].contains("if-top-url"));
  }
  // The exceptions follow every block rule: a rule only lifts the rules before it.
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(rules[i]["action"]["type"], "ignore-previous-rules");
    EXPECT_EQ(rules[i]["trigger"]["url-filter"], ".*");
    ASSERT_EQ(rules[i]["trigger"]["if-top-url"].size(), 1u);
  }

  const auto top = [&](std::size_t i) { return std::regex(rules[i]["trigger"]["if-top-url"][0].get<std::string>()); };
  const struct {
    std::size_t rule;
    const char* top_level;
    bool lifted;
  } cases[] = {
      {2, "https://example.co.uk/", true},
      {2, "https://news.example.co.uk:8443/a?b", true},
      {2, "http://www.example.co.uk/", true},
      // Other sites that merely contain the name.
      {2, "https://example.co.uk.evil.net/", false},
      {2, "https://notexample.co.uk/", false},
      {2, "https://evil.net/?r=https://example.co.uk/", false},
      {2, "https://example.couk/", false},
      {3, "http://127.0.0.1:8080/page", true},
      {3, "http://127.0.0.10/", false},
      {4, "http://[::1]:3000/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top_level);
    EXPECT_EQ(std::regex_search(c.top_level, top(c.rule)), c.lifted);
  }

  // Without exceptions the list holds the block rules alone.
  EXPECT_EQ(nlohmann::json::parse(content_filter_rules({"doubleclick.net"})).size(), 1u);
}

}  // namespace
}  // namespace tovren::network_shield
