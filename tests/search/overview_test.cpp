/*
 * Tests `predictive_search` and `ai_overview` against loopback servers. `ai_overview` first POSTs
 * the trimmed query and results to the cloud's /api/ai-overview. It returns that reply's
 * "overview" member whenever the reply is a successful JSON object that has the key. Otherwise it
 * fetches the encyclopedia summary for the query and builds a fixed-shape answer from it, or
 * returns null when that fails as well. The tests cover answer shapes, malformed, deep and endless
 * replies, title encoding, the origin argument and the rule that cloud hosts under "invalid" are
 * never asked.
 */
#include <gtest/gtest.h>

#include "common/resident_set.hpp"
#include "test_support.hpp"

namespace tovren::search {
namespace {

using testing::Canned;
using testing::FixtureServer;
using testing::read_fixture;

TEST(PredictiveSearch, ReadsTitlesAndTheFirstDescription) {
  FixtureServer wiki;
  auto client = testing::client_for({{"wikipedia", &wiki}});
  auto suggest = [&](std::string_view q) {
    return testing::await<PredictiveSuggestions>([&](auto done) { predictive_search(*client, q, done); });
  };

  wiki.serve("/w/api.php", {.body = read_fixture("wikipedia-opensearch-new-york.json")});
  auto real = suggest("new york");
  // The request asks for 7 suggestions, yet the fixture's 10 are all kept.
  EXPECT_EQ(wiki.requests().at(0).target,
            "/w/api.php?action=opensearch&search=new+york&limit=7&namespace=0&format=json");
  ASSERT_EQ(real.suggestions.size(), 10u);
  EXPECT_EQ(real.suggestions[0], "New York");
  // The instant answer is the first description of the reply.
  EXPECT_EQ(real.instant_answer.value_or("").rfind("New York is a state in the Northeastern", 0), 0u);

  struct Case {
    const char* answer;
    const char* expected;
  } cases[] = {
      {R"(["q",["A",3,"",null,"B"],["",""],[]])", R"({"suggestions":["A","","B"],"instantAnswer":null})"},
      {R"(["q",["A"],[]])", R"({"suggestions":["A"],"instantAnswer":null})"},
      {R"(["q",["A"],[7]])", R"({"suggestions":["A"],"instantAnswer":null})"},
      {R"(["q","A",["Line"]])", R"({"suggestions":[],"instantAnswer":"Line"})"},
      {R"({"q":1})", R"({"suggestions":[],"instantAnswer":null})"},
      {"<html>", R"({"suggestions":[],"instantAnswer":null})"},
  };
  for (const auto& c : cases) {
    wiki.serve("/w/api.php", {.body = c.answer});
    EXPECT_EQ(to_json(suggest("q")).dump(), c.expected) << c.answer;
  }
  std::size_t before = wiki.requests().size();
  // A whitespace-only query answers empty without sending a request.
  EXPECT_EQ(to_json(suggest(" \n")).dump(), R"({"suggestions":[],"instantAnswer":null})");
  EXPECT_EQ(wiki.requests().size(), before);
}

// One client maps the "cloud" service to its own server and maps both "wikipedia" and
// "wikipedia-rest" to `wiki`. That way `summary_paths` sees every summary request.
struct OverviewServices {
  FixtureServer cloud;
  FixtureServer wiki;
  std::unique_ptr<net::HttpClient> client =
      testing::client_for({{"cloud", &cloud}, {"wikipedia", &wiki}, {"wikipedia-rest", &wiki}});

  // Defaults to an empty results array and no origin argument, so the "cloud" endpoint is used.
  Json overview(std::string_view q, Json results = Json::array(), std::optional<std::string> origin = std::nullopt) {
    return testing::await<Json>([&](auto done) { ai_overview(*client, q, results, origin, done); });
  }
  std::vector<std::string> summary_paths() const {
    std::vector<std::string> out;
    for (const auto& r : wiki.requests()) out.push_back(r.target);
    return out;
  }
};

TEST(AiOverview, PassesTheCloudOverviewThroughAsReceived) {
  OverviewServices s;
  s.cloud.serve("/api/ai-overview", {.body = R"({"overview":{"z":1,"a":[true,null],"m":"\u00e9"},"other":1})"});
  Json results = Json::parse(R"([{"id":"wiki_0","title":"T"},3,"x"])");
  EXPECT_EQ(s.overview("  rust lang ", results).dump(), R"({"z":1,"a":[true,null],"m":"é"})");
  auto sent = s.cloud.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.headers["content-type"], "application/json");
  // The body carries the trimmed query, and the results are passed on unchanged, including entries
  // that are not objects.
  EXPECT_EQ(sent.body, R"({"query":"rust lang","results":[{"id":"wiki_0","title":"T"},3,"x"]})");

  // An overview of null is the answer, not a reason to fall back.
  s.cloud.serve("/api/ai-overview", {.body = R"({"overview":null})"});
  EXPECT_TRUE(s.overview("q").is_null());
  EXPECT_TRUE(s.wiki.requests().empty());
}

TEST(AiOverview, FallsBackToTheEncyclopediaSummary) {
  OverviewServices s;
  s.wiki.serve("*", {.body = read_fixture("wikipedia-rest-summary-moscow.json")});
  struct Case {
    const char* why;
    Canned cloud;
  } cases[] = {
      {"no overview key", {.body = R"({"summary":"x"})"}},
      {"an error status, even with an overview", {.status = 500, .body = R"({"overview":"x"})"}},
      {"a body that is not JSON", {.body = "<html>", .content_type = "text/html"}},
      {"JSON that is not an object", {.body = R"(["overview"])"}},
  };
  for (const auto& c : cases) {
    s.cloud.serve("/api/ai-overview", c.cloud);
    Json o = s.overview(" moscow ");
    // "aiModelUsed" appears only in the fallback answer, so it shows that each case fell back.
    EXPECT_EQ(o.value("aiModelUsed", ""), "Tovren Native Synthesis") << c.why;
  }
  Json o = s.overview("moscow");
  std::string host = "127.0.0.1";
  // The domain is the loopback host of the summary service, not the host of the page address.
  // Title and url come from the summary, and the confidence is fixed at 96.
  EXPECT_EQ(o.dump(),
            Json({{"aiModelUsed", "Tovren Native Synthesis"},
                  {"confidenceScore", 96},
                  {"directAnswer", Json::parse(read_fixture("wikipedia-rest-summary-moscow.json"))["extract"]},
                  {"engineBadges", {"Tovren Native", "Wikipedia"}},
                  {"keyPoints",
                   {"Verified archival intelligence synthesized natively for 'moscow'.",
                    "Zero commercial ad-injection or SEO manipulation."}},
                  {"query", "moscow"},
                  {"sources", Json::array({{{"domain", host},
                                            {"engine", "Wikipedia"},
                                            {"title", "Moscow"},
                                            {"url", "https://en.wikipedia.org/wiki/Moscow"}}})},
                  {"suggestedQuestions", Json::array()}})
                .dump());
}

// A cloud overview nested past any real answer, or an answer without end, is no overview: the
// command falls back, and nothing deep is handed on to be written out.
TEST(AiOverview, RefusesDeepAndEndlessAnswers) {
  OverviewServices s;
  // Builds 100,000 nested empty arrays.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  s.wiki.serve("*", {.body = R"({"extract":"E"})"});
  struct Case {
    const char* why;
    Canned cloud;
  } cases[] = {
      {"an overview 100,000 levels deep", {.body = R"({"overview":)" + deep + "}"}},
      {"a deep member beside the overview", {.body = R"({"overview":"x","debug":)" + deep + "}"}},
      {"an answer without end", {.body = R"({"overview":[)", .endless_body = true}},
  };
  for (const auto& c : cases) {
    s.cloud.serve("/api/ai-overview", c.cloud);
    testing::ResidentSetWatch memory;
    Json o = s.overview("q");
    // Under AddressSanitizer every freed buffer stays resident in its quarantine; the bound
    // holds in the plain build.
    if (testing::kResidentBoundsHold) {
      // Peak memory growth must stay under 64 MiB while the answer is read.
      EXPECT_LT(memory.peak_growth(), std::size_t{64} << 20) << c.why;
    }
    // This summary has no title and no content_urls, so the source title is the query and the url
    // is the summary service's home address.
    EXPECT_EQ(o.dump(),
              "{\"aiModelUsed\":\"Tovren Native "
              "Synthesis\",\"confidenceScore\":96,\"directAnswer\":\"E\",\"engineBadges\":[\"Tovren "
              "Native\",\"Wikipedia\"],\"keyPoints\":[\"Verified archival intelligence synthesized natively for "
              "'q'.\",\"Zero commercial ad-injection or SEO "
              "manipulation.\"],\"query\":\"q\",\"sources\":[{\"domain\":\"127.0.0.1\",\"engine\":\"Wikipedia\","
              "\"title\":\"q\",\"url\":\"https://127.0.0.1\"}],\"suggestedQuestions\":[]}")
        << c.why;
  }
  // Of a deep member beside a plain overview, only the overview is read.
  s.cloud.serve("/api/ai-overview", {.body = R"({"overview":"x","debug":[[[1]]]})"});
  // The overview "x" is returned even though the deep-looking member beside it exists.
  EXPECT_EQ(s.overview("q"), "x");

  // With the cloud failing, a deep or endless summary gives null rather than a partial answer.
  s.cloud.serve("/api/ai-overview", {.status = 404});
  for (Canned summary : {Canned{.body = R"({"extract":"E","more":)" + deep + "}"},
                         Canned{.body = R"({"extract":")", .endless_body = true}}) {
    s.wiki.serve("*", summary);
    EXPECT_TRUE(s.overview("q").is_null());
  }
}

TEST(AiOverview, EncodesTheTitleAndReadsTheSummaryStrictly) {
  OverviewServices s;  // the cloud answers 404 to everything
  // A space in the title becomes "_", as the served path shows. "&", tab and "/" are
  // percent-encoded, so a "/" cannot add a path segment.
  s.wiki.serve("/api/rest_v1/page/summary/new_york", {.body = R"({"extract":"E"})"});
  Json ny = s.overview("new york");
  EXPECT_EQ(ny["sources"][0]["title"], "new york");         // no title in the summary
  EXPECT_EQ(ny["sources"][0]["url"], "https://127.0.0.1");  // no content_urls: the home address
  s.overview("AT&T");
  s.overview("a\tb/c");
  EXPECT_EQ(s.summary_paths(),
            (std::vector<std::string>{"/api/rest_v1/page/summary/new_york", "/api/rest_v1/page/summary/AT%26T",
                                      "/api/rest_v1/page/summary/a%09b%2Fc"}));

  struct Case {
    const char* why;
    Canned summary;
  } cases[] = {
      {"not found", {.status = 404, .body = R"({"extract":"E"})"}},
      {"no extract", {.body = R"({"title":"T"})"}},
      {"extract not text", {.body = R"({"extract":5})"}},
      {"not JSON", {.body = "oops"}},
  };
  // A non-success status, a missing extract, an extract that is not text, or a body that is not
  // JSON each give null.
  for (const auto& c : cases) {
    s.wiki.serve("*", c.summary);
    EXPECT_TRUE(s.overview("zzz").is_null()) << c.why;
  }
}

TEST(AiOverview, OriginArgumentAndEmptyQuery) {
  OverviewServices s;
  FixtureServer other;
  other.serve("/api/ai-overview", {.body = R"({"overview":"from the argument"})"});
  // The origin argument replaces the "cloud" endpoint. Its trailing slashes do not reach the
  // target, which is exactly /api/ai-overview.
  EXPECT_EQ(s.overview("q", Json::array(), other.origin() + "//"), "from the argument");
  EXPECT_EQ(other.requests().at(0).target, "/api/ai-overview");

  // A whitespace-only query gives null without asking either server.
  EXPECT_TRUE(s.overview(" \t ").is_null());
  EXPECT_TRUE(s.cloud.requests().empty());
  EXPECT_TRUE(s.wiki.requests().empty());

  // A cloud origin that cannot be reached falls back at once.
  s.wiki.serve("*", {.body = R"({"extract":"E"})"});
  // The cloud cannot be reached, so the answer comes from the summary.
  EXPECT_EQ(s.overview("q", Json::array(), std::string("http://cloud.tovren.invalid"))["directAnswer"], "E");
}

// Through a proxy even a name that never resolves would be sent on: the proxy sees every
// cloud request that is not skipped.
TEST(AiOverview, CloudUnderInvalidIsNeverAsked) {
  FixtureServer proxy;
  proxy.serve("*", {.body = R"({"overview":"from the proxy"})"});
  FixtureServer wiki;
  wiki.serve("*", {.body = R"({"extract":"E"})"});
  // The proxy variables are set only while the client is created and are cleared right after. The
  // proxy can apply only because the client takes them at creation.
  testing::clear_proxy_environment();
  setenv("HTTP_PROXY", proxy.origin().c_str(), 1);
  setenv("NO_PROXY", "127.0.0.1", 1);  // the encyclopedia fixture is reached directly
  net::ServiceEndpoints endpoints;
  endpoints.set("wikipedia", wiki.origin());
  endpoints.set("wikipedia-rest", wiki.origin());
  auto client = net::HttpClient::create({.endpoints = endpoints});
  testing::clear_proxy_environment();
  ASSERT_TRUE(client.ok()) << client.error();
  auto overview = [&](const std::string& origin) {
    return testing::await<Json>([&](auto done) { ai_overview(**client, "q", Json::array(), origin, done); });
  };

  // The cases are mixed case, a trailing dot with a port, and the bare name "invalid". All of them
  // count as names under "invalid", fall back to the summary and send nothing to the proxy.
  for (const char* origin : {"http://cloud.tovren.invalid", "http://CLOUD.Example.INVALID.:8080/", "http://invalid"}) {
    EXPECT_EQ(overview(origin)["directAnswer"], "E") << origin;
    EXPECT_TRUE(proxy.requests().empty()) << origin;
  }
  // A name that may resolve is asked (through the proxy), and its answer is taken.
  EXPECT_EQ(overview("http://cloud.invalid.example"), "from the proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  // Through the proxy, the request target is the absolute address.
  EXPECT_EQ(proxy.requests().at(0).target, "http://cloud.invalid.example/api/ai-overview");
}

}  // namespace
}  // namespace tovren::search
