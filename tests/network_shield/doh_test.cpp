/*
 * Exercises resolve_doh, the DNS-over-HTTPS lookup, against one loopback ResolverFixture that
 * stands in for all three providers. The Doh fixture clears proxy variables and maps each
 * provider's endpoint key to its own path on the fixture's origin. It then builds a single
 * HttpClient, and resolve() turns the callback-based resolve_doh into a blocking call. Each test
 * seeds canned replies per query name with fixture.answer(). It then checks the parsed
 * DohResolution, its JSON form, the requests the fixture recorded, and the doh_queries counter on
 * the shared NetworkShieldTelemetry.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "common/resident_set.hpp"
#include "fixture_server.hpp"
#include "net/net.hpp"
#include "network_shield/network_shield.hpp"
#include "resolver_fixture.hpp"

namespace tovren::network_shield {
namespace {

using testing::ResolverFixture;
using testing::ResolverReply;

// The fixture member is built before SetUp runs, so its server is already listening when SetUp
// reads origin().
class Doh : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resolvers are on loopback: a proxy set for the whole machine must not carry them.
    for (const char* n : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
      unsetenv(n);
    }
    net::ServiceEndpoints endpoints;
    // One server plays all three resolvers, told apart by path.
    endpoints.set("doh-cloudflare", fixture.origin() + "/cf");
    endpoints.set("doh-mullvad", fixture.origin() + "/mullvad");
    endpoints.set("doh-quad9", fixture.origin() + "/quad9");
    // A fatal failure here stops SetUp, and gtest then skips the test body, so the tests never run
    // with a null http.
    auto client = net::HttpClient::create({.endpoints = endpoints});
    ASSERT_TRUE(client.ok()) << client.error();
    http = std::move(client).value();
  }

  // The promise is set inside the callback, and get() waits for it, so the by-reference capture of
  // p outlives every use. When no provider is given, the query goes to the Cloudflare path, as
  // ProviderKeysAreExact shows.
  Result<DohResolution> resolve(std::string_view domain, std::optional<std::string> provider = std::nullopt) {
    std::promise<Result<DohResolution>> p;
    resolve_doh(*http, shield, domain, provider, [&p](Result<DohResolution> r) { p.set_value(std::move(r)); });
    return p.get_future().get();
  }

  ResolverFixture fixture;
  std::unique_ptr<net::HttpClient> http;
  NetworkShieldTelemetry shield;
};

TEST_F(Doh, RealAnswerWithDnssec) {
  // Only the name example.com gets the recorded reply; its AAAA record and its AD flag come from
  // that file.
  fixture.answer("example.com", {200, testing::read_real_fixture("doh-cloudflare-example.com-AAAA-ad.json")});
  auto r = resolve("example.com");
  ASSERT_TRUE(r.ok()) << r.error();
  // Latency differs on every run, so first check that the JSON field mirrors latency_ms, then zero
  // it so the rest can be compared byte for byte, key order included.
  EXPECT_EQ(to_json(*r)["latencyMs"].get<std::uint64_t>(), r->latency_ms);
  Json j = to_json(*r);
  j["latencyMs"] = 0;
  EXPECT_EQ(j.dump(),
            R"({"ok":true,"domain":"example.com","provider":"Cloudflare 1.1.1.1 Encrypted DoH","latencyMs":0,)"
            R"("dnssecAuthenticated":true,"blockedMalwareOrAd":false,"answers":[{"name":"example.com.",)"
            R"("recordType":28,"ttl":1726,"data":"2606:2800:220:1:248:1893:25c8:1946"}]})");
  // The request asks for type A even though the recorded reply carries a type 28 (AAAA) record;
  // the answer is reported as given.
  auto seen = fixture.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/cf/dns-query");
  EXPECT_EQ(seen[0].name, "example.com");
  EXPECT_EQ(seen[0].type, "A");
  EXPECT_EQ(seen[0].accept, "application/dns-json");
  // One resolve() counts exactly one query.
  EXPECT_EQ(shield.doh_queries.load(), 1u);
}

TEST_F(Doh, BlockingSignals) {
  // Filtering resolvers answer a blocked name with NXDOMAIN or with a null address.
  fixture.answer("nx.test",
                 {200, R"({"Status":3,"AD":true,"Answer":[{"name":"nx.test.","type":1,"TTL":5,"data":"1.2.3.4"}]})"});
  fixture.answer("sinkhole.test",
                 {200, R"({"Status":0,"Answer":[{"name":"sinkhole.test.","type":1,"TTL":10,"data":"1.2.3.4"},)"
                       R"({"name":"sinkhole.test.","type":1,"TTL":10,"data":"0.0.0.0"}]})"});
  fixture.answer("null6.test", {200, R"({"Status":0,"Answer":[{"data":"::"}]})"});
  fixture.answer("plain.test", {200, R"({"Status":0,"AD":"true","Answer":[{"data":"93.184.216.34"}]})"});
  // Only the integer 3 means NXDOMAIN, and only the boolean true sets AD, so this reply reads as
  // neither blocked nor authenticated.
  fixture.answer("float-status.test", {200, R"({"Status":3.0,"AD":1})"});
  const struct {
    const char* name;
    bool blocked;
    bool ad;
  } cases[] = {
      {"nx.test", true, true},
      {"sinkhole.test", true, false},
      {"null6.test", true, false},
      {"plain.test", false, false},         // "AD" as a string is not a flag
      {"float-status.test", false, false},  // 3.0 is not the integer 3; "AD" as a number
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = resolve(c.name);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->blocked_malware_or_ad, c.blocked);
    EXPECT_EQ(r->dnssec_authenticated, c.ad);
  }
}

// Broken entries still yield answers, each field falling back to its default: name "", recordType
// 1, ttl 60, data "". The non-objects 7 and null become default entries, so four answers come out.
// Type -1 falls back to 1, a number in data gives "", and TTL 4294967297 (2^32 + 1) comes out as
// 1.
TEST_F(Doh, AnswerDefaults) {
  fixture.answer("odd.test",
                 {200, R"({"Answer":[{"name":"odd.test."},7,null,{"type":-1,"TTL":4294967297,"data":5}]})"});
  auto r = resolve("odd.test");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(to_json(*r)["answers"].dump(),
            R"([{"name":"odd.test.","recordType":1,"ttl":60,"data":""},)"
            R"({"name":"","recordType":1,"ttl":60,"data":""},{"name":"","recordType":1,"ttl":60,"data":""},)"
            R"({"name":"","recordType":1,"ttl":1,"data":""}])");
}

// An HTTP error status with a JSON body is parsed like a 200; Status 2 is not a blocking signal
// and brings no answers.
TEST_F(Doh, ErrorStatusWithJsonIsReadNormally) {
  fixture.answer("servfail.test", {500, R"({"Status":2})"});
  auto r = resolve("servfail.test");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(r->answers.empty());
  EXPECT_FALSE(r->blocked_malware_or_ad);
}

// An HTML body and 100000 levels of nesting both fail with the same "Invalid DoH JSON: " prefix
// rather than a transport error.
TEST_F(Doh, ErrorPageIsInvalidJson) {
  fixture.answer("html.test", {502, "<html><body>Bad gateway</body></html>", "text/html"});
  // Nested far deeper than any answer: refused before it is built.
  fixture.answer("deep.test", {200, R"({"Answer":)" + std::string(100000, '[') + std::string(100000, ']') + "}"});
  for (const char* name : {"html.test", "deep.test"}) {
    auto r = resolve(name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_TRUE(r.error().starts_with("Invalid DoH JSON: ")) << r.error();
  }
  // Failed parses still count, because the request was sent: two names give 2.
  EXPECT_EQ(shield.doh_queries.load(), 2u);
}

// A resolver that sends without end is cut off at 64 KB, long before memory is at stake.
TEST_F(Doh, EndlessAnswerIsTooLarge) {
  // This server sends the body prefix and then keeps streaming without end.
  testing::FixtureServer endless;
  endless.route("/cf/dns-query", {.body = R"({"Answer":[)",
                                  .content_type = "application/dns-json",
                                  .delivery = testing::FixtureResponse::Delivery::Endless});
  net::ServiceEndpoints endpoints;
  endpoints.set("doh-cloudflare", endless.origin() + "/cf");
  // Swaps the client so the Cloudflare key points at the endless server; the fixture member is no
  // longer asked.
  http = std::move(net::HttpClient::create({.endpoints = endpoints})).value();
  // ResidentSetWatch reports the peak growth of the process's resident memory while the resolve
  // runs.
  testing::ResidentSetWatch memory;
  auto r = resolve("example.com");
  // 64 << 20 is 64 MiB, a thousand times the 65536-byte body limit named in the error.
  EXPECT_LT(memory.peak_growth(), std::size_t{64} << 20);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Invalid DoH JSON: response body too large (over 65536 bytes)");
}

TEST_F(Doh, UnreachableResolverIsATransportError) {
  // Take a free loopback port and let it go, so nothing listens there.
  std::string dead;
  {
    // Leaving this scope destroys the fixture, which stops its server, so its origin names a port
    // with no listener.
    ResolverFixture gone;
    dead = gone.origin();
  }
  net::ServiceEndpoints endpoints;
  endpoints.set("doh-cloudflare", dead);
  auto client = net::HttpClient::create({.endpoints = endpoints});
  // Creating a client with an unreachable endpoint succeeds; the failure only shows when the query
  // is sent.
  ASSERT_TRUE(client.ok());
  http = std::move(client).value();
  auto r = resolve("example.com");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().starts_with("DoH transport error: ")) << r.error();
  // A transport failure still counts as one query.
  EXPECT_EQ(shield.doh_queries.load(), 1u);
}

// Provider keys match case-sensitively and exactly. Any other key, such as "Cloudflare", "QUAD9"
// or "mullvad " with its trailing space, falls back to Cloudflare rather than failing.
TEST_F(Doh, ProviderKeysAreExact) {
  const struct {
    std::optional<std::string> key;
    const char* path;
    const char* label;
  } cases[] = {
      {std::nullopt, "/cf/dns-query", "Cloudflare 1.1.1.1 Encrypted DoH"},
      {"cloudflare", "/cf/dns-query", "Cloudflare 1.1.1.1 Encrypted DoH"},
      {"Cloudflare", "/cf/dns-query", "Cloudflare 1.1.1.1 Encrypted DoH"},
      {"QUAD9", "/cf/dns-query", "Cloudflare 1.1.1.1 Encrypted DoH"},
      {"mullvad ", "/cf/dns-query", "Cloudflare 1.1.1.1 Encrypted DoH"},
      {"mullvad", "/mullvad/dns-query", "Mullvad Keelstone Adblock DoH"},
      {"quad9", "/quad9/dns-query", "Quad9 9.9.9.9 Swiss Threat-Blocking DoH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key.value_or("(absent)"));
    auto r = resolve("example.org", c.key);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->provider, c.label);
    // requests() returns every request so far, and back() is the one this case just made.
    EXPECT_EQ(fixture.requests().back().path, c.path);
  }
  // One query per case: seven in all.
  EXPECT_EQ(shield.doh_queries.load(), std::size(cases));
}

TEST_F(Doh, QueryNameIsNormalisedAndCannotChangeTheRequest) {
  const struct {
    const char* domain;
    const char* name;
  } cases[] = {
      {"  https://https://example.com/path?q=1 ", "example.com"},
      {"http://http://example.com:8080/x", "example.com:8080"},
      {"https://http://Example.COM", "Example.COM"},  // no lower-casing
      {"", ""},
      // Query syntax inside the name stays part of the name.
      {"evil.test&type=AAAA#x", "evil.test&type=AAAA#x"},
      {"a b?c=d", "a b?c=d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domain);
    auto r = resolve(c.domain);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->domain, c.name);
    auto seen = fixture.requests().back();
    EXPECT_EQ(seen.name, c.name);
    EXPECT_EQ(seen.type, "A");
  }
}

}  // namespace
}  // namespace tovren::network_shield
