/*
 * Tests web_sources, which sends one query to a preprint archive, a code host, a news search and a
 * knowledge base and merges their answers into one list of WebSource entries. Sources routes every
 * service name to a fixture server, and run blocks until web_sources hands its list to the
 * callback. The tests check the request targets built from the trimmed query, the order of the
 * sources, the rules that skip or rewrite single entries, descriptions cut to 240 characters, and
 * that a failing or blank query yields fewer entries rather than an error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "text/text.hpp"

namespace tovren::search {
namespace {

using ::testing::ElementsAre;
using testing::FixtureServer;
using testing::read_fixture;

// The code host, news search and knowledge base share one server because their request paths
// differ, while the preprint archive gets its own server.
struct Sources {
  FixtureServer server;  // the four services' paths differ
  FixtureServer arxiv;
  // Both the search and site names of a service map to the same server, so links built from a site
  // origin come out as server.origin(), as the knowledge-base url check below shows.
  std::unique_ptr<net::HttpClient> client = testing::client_for({{"arxiv", &arxiv},
                                                                 {"github", &server},
                                                                 {"hn-search", &server},
                                                                 {"hn-site", &server},
                                                                 {"wikidata", &server},
                                                                 {"wikidata-site", &server}});
  // The lambda captures by reference, so the client and q must outlive the call; await returns
  // only once done has been called.
  std::vector<WebSource> run(std::string_view q) {
    return testing::await<std::vector<WebSource>>([&](auto done) { web_sources(*client, q, done); });
  }
};

// Reduces the result to its ids so that ElementsAre can check both which entries survive and their
// order.
std::vector<std::string> ids(const std::vector<WebSource>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(s.id);
  return out;
}

TEST(WebSources, ListsTheRealAnswersInSourceOrder) {
  Sources s;
  s.arxiv.serve("/api/query",
                {.body = read_fixture("arxiv-query-testing.atom.xml"), .content_type = "application/atom+xml"});
  s.server.serve("/search/repositories", {.body = read_fixture("github-search-repositories-language-python.json")});
  s.server.serve("/api/v1/search", {.body = read_fixture("hn-algolia-search-deep-learning.json")});
  s.server.serve("/w/api.php", {.body = read_fixture("wikidata-wbsearchentities-abc.json")});
  // The padded query shows up as plain "abc" in both request targets below, so the query is
  // trimmed before it is sent.
  auto sources = s.run(" abc ");

  EXPECT_EQ(s.arxiv.requests().at(0).target, "/api/query?search_query=all:abc&start=0&max_results=4");
  // Three services share this server and the order of their requests is not fixed, so any matching
  // request counts.
  bool asked_wikidata = false;
  for (const auto& r : s.server.requests())
    asked_wikidata |= r.target == "/w/api.php?action=wbsearchentities&search=abc&language=en&limit=4&format=json";
  EXPECT_TRUE(asked_wikidata);

  // 4 preprints, 30 repositories, 20 stories and 7 entities make 61. The first repository is
  // therefore at index 4, the first story at 4 + 30 = 34, and the first entity at 34 + 20 = 54.
  ASSERT_EQ(sources.size(), 4u + 30 + 20 + 7);
  // The description is copied from the result itself, so this comparison pins every other field
  // and the camelCase key names, while its length is checked on its own below.
  EXPECT_EQ(to_json(sources[0]).dump(-1, ' ', false),
            Json({{"id", "arxiv_0"},
                  {"name", "Testing Deep Learning Models: A First Comparative Study of Multiple Testing Techniques"},
                  {"url", "https://arxiv.org/abs/2202.12139v1"},
                  {"category", "Scientific Preprint"},
                  {"description", sources[0].description},
                  {"trustScore", 99},
                  {"badge", "arXiv Peer Archive"}})
                .dump());
  // The 1,116-character summary keeps its first 240 characters.
  EXPECT_EQ(text::truncate_chars(sources[0].description, 240), sources[0].description);
  // Together with the line above, this pins the length at exactly 240 characters. Cutting at 240
  // changes nothing, but cutting at 239 does.
  EXPECT_NE(text::truncate_chars(sources[0].description, 239), sources[0].description);
  EXPECT_EQ(sources[4].id, "gh_0");
  // A repository name carries its star count in parentheses after the full name.
  EXPECT_EQ(sources[4].name, "kennethreitz/legit (\u2605 3036)");
  EXPECT_EQ(sources[4].category, "Code Repository");
  EXPECT_EQ(sources[4].badge, "GitHub Open Source");
  // The trust score is fixed per source: 99 for preprints, 97 for repositories and 94 for stories.
  EXPECT_EQ(sources[4].trust_score, 97u);
  EXPECT_EQ(sources[34].id, "hn_0");
  EXPECT_EQ(sources[34].trust_score, 94u);
  EXPECT_EQ(sources[54].name, "American Broadcasting Company (Q169889)");
  // An entity link is the knowledge-base site origin plus "/wiki/" and the entity id.
  EXPECT_EQ(sources[54].url, s.server.origin() + "/wiki/Q169889");
  EXPECT_EQ(sources[54].description, "American broadcast television network");
  EXPECT_EQ(sources[54].badge, "Wikidata Ontology");
}

TEST(WebSources, EntryRulesAndNoDeduplication) {
  Sources s;
  // A 1000-character summary is cut to 240 'x' characters, as checked further down.
  std::string long_summary(1000, 'x');
  s.arxiv.serve("/api/query",
                {.body = "<feed><title>feed</title><id>https://feed</id>"
                         "<entry><id>http://arxiv.org/abs/1</id><summary>" +
                         long_summary +
                         "</summary><title>One</title></entry>"
                         "<entry><id>http://arxiv.org/abs/2</id></entry>"  // no title: skipped
                         "<entry><title>Three</title><id></id></entry>"    // empty id: skipped
                         "<entry><title>Four</title><id>http://a/http://b</id></entry>"
                         "<entry><title>Five</title><id>https://never</id></entry>",
                 .content_type = "application/atom+xml"});
  s.server.serve("/search/repositories", {.body = R"({"items":[{"full_name":"a/b","html_url":"https://same"}]})"});
  s.server.serve("/api/v1/search", {.body = R"({"hits":[{"title":"t","url":"https://same"}]})"});
  // Q90 is kept. Q1 has an empty label and is skipped. Q2 is kept with an empty description. The
  // numeric id 3 is skipped.
  s.server.serve("/w/api.php", {.body = R"({"search":[{"id":"Q90","label":"Paris"},{"id":"Q1","label":""},
                                            {"id":"Q2","label":"L","description":""},{"id":3,"label":"X"}]})"});
  auto sources = s.run("q");
  // The number in each id is the entry's position in its own source's list, not in the output.
  // That is why skipped entries leave gaps such as arxiv_3 and wd_2. The fifth preprint entry does
  // not appear.
  EXPECT_THAT(ids(sources), ElementsAre("arxiv_0", "arxiv_3", "gh_0", "hn_0", "wd_0", "wd_2"));
  EXPECT_EQ(sources[0].description, std::string(240, 'x'));
  EXPECT_EQ(sources[1].url, "https://a/https://b");
  // An entry with no summary gets an empty description.
  EXPECT_EQ(sources[1].description, "");
  EXPECT_EQ(sources[2].url, sources[3].url);  // listed twice
  EXPECT_EQ(sources[4].name, "Paris (Q90)");
  // An entity that has no description field gets this fixed text, while an empty description stays
  // empty, as the next check shows.
  EXPECT_EQ(sources[4].description, "Structured linked open data entity.");
  EXPECT_EQ(sources[5].description, "");

  // With the preprint archive down the list starts with the repositories.
  s.arxiv.serve("/api/query", {.status = 503, .body = "", .content_type = "text/plain"});
  // A 503 from the archive only removes its entries, and the other sources come through unchanged.
  EXPECT_THAT(ids(s.run("q")), ElementsAre("gh_0", "hn_0", "wd_0", "wd_2"));
  // A query of blanks gives an empty list.
  EXPECT_TRUE(s.run("   ").empty());
}

}  // namespace
}  // namespace tovren::search
