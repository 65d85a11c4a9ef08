/*
 * Tests `web_search`, which asks four sources and merges what they answer. `Services` maps all
 * five service names to one loopback server, whose paths tell the sources apart, and its helpers
 * serve a canned body for each source. The tests check each request's query string and the merge
 * order: encyclopedia, instant answer, repositories, stories. They also check field mapping and
 * the removal of later results whose lower-cased address repeats. Finally they check per-source
 * fallbacks and skipped entries, and that a failing, stalling or endless source adds nothing while
 * the others still count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/resident_set.hpp"
#include "test_support.hpp"

namespace tovren::search {
namespace {

using testing::Canned;
using ::testing::ElementsAre;
using testing::FixtureServer;
using testing::read_fixture;
using namespace std::chrono_literals;

// One loopback server standing in for all four services (their paths differ).
struct Services {
  FixtureServer server;
  // "hn-site" also points here, so discussion-page addresses for stories without a url start with
  // this server's origin.
  std::unique_ptr<net::HttpClient> client = testing::client_for({{"wikipedia", &server},
                                                                 {"duckduckgo", &server},
                                                                 {"github", &server},
                                                                 {"hn-search", &server},
                                                                 {"hn-site", &server}});

  // Each call replaces what the path served before. The status defaults to 200.
  void answer(const char* path, std::string body, int status = 200) {
    server.serve(path, {.status = status, .body = std::move(body)});
  }
  void wikipedia(std::string body) { answer("/w/api.php", std::move(body)); }
  void duckduckgo(std::string body) { answer("/", std::move(body)); }
  void github(std::string body) { answer("/search/repositories", std::move(body)); }
  void hacker_news(std::string body) { answer("/api/v1/search", std::move(body)); }

  std::vector<SearchResult> search(std::string_view q) {
    return testing::await<std::vector<SearchResult>>([&](auto done) { web_search(*client, q, done); });
  }
};

// Dumps with invalid UTF-8 replaced rather than throwing.
std::string text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::vector<std::string> ids(const std::vector<SearchResult>& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.push_back(r.id);
  return out;
}

TEST(WebSearch, MergesTheRealAnswersInSourceOrder) {
  Services s;
  s.wikipedia(read_fixture("wikipedia-opensearch-new-york.json"));
  s.duckduckgo(
      R"j({"Heading":"New York","AbstractText":"A state.","AbstractURL":"https://en.wikipedia.org/wiki/New_York_(state)",
                   "RelatedTopics":[{"Text":"Albany - Capital","FirstURL":"https://duckduckgo.com/Albany"}]})j");
  s.github(read_fixture("github-search-repositories-language-python.json"));
  s.hacker_news(read_fixture("hn-algolia-search-deep-learning.json"));

  auto results = s.search("  caf\xC3\xA9 au/lait ");

  // Each service asked once, with its fixed path and query string.
  std::map<std::string, std::string> queries;
  // Keyed by path, so a second request to the same path would overwrite the first. The count check
  // below catches that.
  for (const auto& r : s.server.requests()) queries[r.path] = testing::query_of(r);
  // Each query is trimmed and form-encoded: é becomes %C3%A9, "/" becomes %2F and the space "+".
  // The requested sizes (6, 4, 5) do not cap what is kept; the fixtures give 10, 30 and 20
  // entries.
  EXPECT_EQ(queries["/w/api.php"], "action=opensearch&search=caf%C3%A9+au%2Flait&limit=6&namespace=0&format=json");
  EXPECT_EQ(queries["/"], "q=caf%C3%A9+au%2Flait&format=json&no_html=1&skip_disambig=1");
  EXPECT_EQ(queries["/search/repositories"], "q=caf%C3%A9+au%2Flait&sort=stars&per_page=4");
  EXPECT_EQ(queries["/api/v1/search"], "query=caf%C3%A9+au%2Flait&tags=story&hitsPerPage=5");
  EXPECT_EQ(s.server.requests().size(), 4u);

  // 10 encyclopedia entries, the abstract and one topic, 30 repositories, 20 stories.
  ASSERT_EQ(results.size(), 10u + 2 + 30 + 20);
  // Positions follow from the counts: the instant answer adds 2 after 10 entries, so repositories
  // start at 12 and stories at 12 + 30 = 42.
  EXPECT_EQ(results[0].id, "wiki_0");
  EXPECT_EQ(results[10].id, "ddg_abstract");
  EXPECT_EQ(results[11].id, "ddg_rel_0");
  EXPECT_EQ(results[11].title, "Albany");
  EXPECT_EQ(results[12].id, "gh_0");
  EXPECT_EQ(results[42].id, "hn_0");

  // An encyclopedia result carries fixed flags and scores: engagement 95, rating 4.9, trend 0.94,
  // score 98.
  EXPECT_EQ(
      text(to_json(results[0])),
      R"({"id":"wiki_0","title":"New York","url":"https://en.wikipedia.org/wiki/New_York",)"
      R"("description":"New York is a state in the Northeastern United States and is the 27th-most extensive, fourth-most populous, and seventh-most densely populated U.S.",)"
      R"("engine":"Wikipedia","isEducational":true,"isOfficial":true,"hasExpertValidation":true,"engagement":95,)"
      R"("communityRating":4.9,"hasAds":false,"isSecure":true,"trendScore":0.94,"score":98,"constitutionalScore":99,)"
      R"("verificationStatus":"verified"})");
  // The abstract's trend score is 0.9, and a related topic is not marked educational.
  EXPECT_EQ(to_json(results[10])["trendScore"].dump(), "0.9");
  EXPECT_EQ(to_json(results[11])["isEducational"], false);
  // A repository title is its full name followed by the star count in "(★ n)".
  EXPECT_EQ(results[12].title, "kennethreitz/legit (\u2605 3036)");
  EXPECT_EQ(results[12].description, "Git for Humans, Inspired by GitHub for Mac\u2122.");
  EXPECT_EQ(results[42].title, "The Limitations of Deep Learning");
  // The story description is built from the points and comment count.
  EXPECT_EQ(results[42].description, "Peer technical discourse \u2022 794 upvotes \u2022 260 comments on Hacker News.");
  EXPECT_EQ(results[44].url, "http://www.fast.ai/2017/07/28/deep-learning-part-two-launch/");
  EXPECT_FALSE(results[44].is_secure);  // a story's https flag follows its address
}

TEST(WebSearch, WhiteSpaceQuerySendsNothing) {
  Services s;
  // The ideographic space counts as white space, so nothing is sent.
  EXPECT_TRUE(s.search(" \t\xE3\x80\x80 ").empty());
  EXPECT_TRUE(s.server.requests().empty());
}

TEST(WebSearch, DropsLaterResultsWithTheSameLowerCasedAddress) {
  Services s;
  s.wikipedia(
      R"(["q",["Paris","\u00c9t\u00e9"],["",""],["https://en.wikipedia.org/wiki/Paris","https://x.org/\u00c9T\u00c9"]])");
  s.duckduckgo(R"({"AbstractText":"Capital","AbstractURL":"HTTPS://EN.WIKIPEDIA.ORG/WIKI/PARIS",
                   "RelatedTopics":[{"Text":"a","FirstURL":"https://x.org/\u00e9t\u00e9"},
                                    {"Text":"b","FirstURL":"https://en.wikipedia.org/wiki/Paris/"}]})");
  s.github(R"({"items":[{"full_name":"a/b","html_url":"https://en.wikipedia.org/wiki/paris"}]})");
  s.hacker_news(R"({"hits":[{"title":"t","url":"http://en.wikipedia.org/wiki/Paris"}]})");
  // Traced by key: the abstract repeats wiki_0 in upper case, ddg_rel_0 repeats wiki_1 (ÉTÉ
  // lower-cased), and the repository repeats wiki_0. All three are dropped. Ids keep their source
  // positions, so the kept topic is still ddg_rel_1.
  auto results = s.search("paris");
  // The trailing "/" and the other scheme make different keys; case (É/é included) does not.
  EXPECT_THAT(ids(results), ElementsAre("wiki_0", "wiki_1", "ddg_rel_1", "hn_0"));
}

TEST(WebSearch, EncyclopediaFallbacksAndSkippedEntries) {
  Services s;
  // Six titles, five addresses; entry 1 has no address, entry 3 a non-string title.
  s.wikipedia(
      R"(["q",["A","B","C",7,"E","F"],["desc A","",null],["https://a","","https://c","https://d","https://e"]])");
  // Entry 1 has an empty address, entry 3 a non-string title and entry 5 no address at all, so
  // only 0, 2 and 4 are kept, under their positions.
  auto results = s.search("q");
  EXPECT_THAT(ids(results), ElementsAre("wiki_0", "wiki_2", "wiki_4"));
  // A null description, or one beyond the description list, falls back to a sentence naming the
  // title.
  EXPECT_EQ(results[0].description, "desc A");
  EXPECT_EQ(results[1].description, "Verified encyclopedic reference and canonical record for C");
  EXPECT_EQ(results[2].description, "Verified encyclopedic reference and canonical record for E");

  // Too few arrays, titles that are not an array, or an object each give no encyclopedia results.
  for (const char* bad : {R"(["q",["A"],["d"]])", R"(["q","A",["d"],["https://a"]])", R"({"error":"x"})"}) {
    s.wikipedia(bad);
    EXPECT_TRUE(s.search("q").empty()) << bad;
  }
}

TEST(WebSearch, InstantAnswerAbstractAndTopics) {
  Services s;
  struct Case {
    const char* why;
    const char* body;
    std::vector<std::string> ids;
    std::vector<std::string> titles;
  } cases[] = {
      {"empty abstract text gives no abstract",
       R"({"AbstractText":"","AbstractURL":"https://a","Heading":"H"})",
       {},
       {}},
      {"abstract without a heading takes the query",
       R"({"AbstractText":"t","AbstractURL":"http://a"})",
       {"ddg_abstract"},
       {"the query"}},
      {"an empty heading is kept",
       R"({"AbstractText":"t","AbstractURL":"https://a","Heading":""})",
       {"ddg_abstract"},
       {""}},
      {"a topic group uses up index 0; a sixth topic is never read",
       R"({"RelatedTopics":[{"Name":"Group","Topics":[]},{"Text":"Paris - Capital of France","FirstURL":"https://p"},
           {"Text":"","FirstURL":""},{"Text":"x","FirstURL":3},"junk",{"Text":"six","FirstURL":"https://6"}]})",
       {"ddg_rel_1", "ddg_rel_2"},
       {"Paris", ""}},
  };
  for (const auto& c : cases) {
    s.duckduckgo(c.body);
    // Only the instant-answer source is served here. Its abstract needs non-empty text, and it
    // takes the trimmed query when there is no heading. Topics are read from at most five entries,
    // and a topic's title is the text before " - ".
    auto results = s.search("  the query ");
    EXPECT_EQ(ids(results), c.ids) << c.why;
    std::vector<std::string> titles;
    for (const auto& r : results) titles.push_back(r.title);
    EXPECT_EQ(titles, c.titles) << c.why;
  }
  s.duckduckgo(R"({"RelatedTopics":[{"Text":"Paris - Capital of France","FirstURL":"http://p"}]})");
  // A topic keeps its full text as its description, and an http address marks it not secure.
  auto topic = s.search("q").at(0);
  EXPECT_EQ(topic.description, "Paris - Capital of France");
  EXPECT_FALSE(topic.is_secure);
}

TEST(WebSearch, RepositoryAndStoryFallbacks) {
  Services s;
  s.github(R"({"items":[
      {"full_name":"a/one","html_url":"https://github.com/a/one","description":null,"stargazers_count":42},
      {"full_name":"","html_url":"https://github.com/a/two"},
      {"full_name":"a/three","html_url":"https://github.com/a/three","description":"","stargazers_count":7.0},
      {"full_name":"a/four","html_url":"https://github.com/a/four","stargazers_count":-3}]})");
  s.hacker_news(R"({"hits":[
      {"title":"Ask HN: x","objectID":"123","points":10,"num_comments":2.5},
      {"title":"","url":"https://skipped"},
      {"title":"Show HN","url":"","objectID":7,"points":"9"}]})");
  auto results = s.search("q");
  // The repository with an empty name and the story with an empty title are skipped, and ids keep
  // their source positions.
  EXPECT_THAT(ids(results), ElementsAre("gh_0", "gh_2", "gh_3", "hn_0", "hn_2"));
  EXPECT_EQ(results[0].title, "a/one (\u2605 42)");
  // A null description takes the fixed sentence, while an empty description stays empty.
  EXPECT_EQ(results[0].description, "Open-source software repository on GitHub.");
  EXPECT_EQ(results[1].title, "a/three (\u2605 0)");  // 7.0 is not an integer
  EXPECT_EQ(results[1].description, "");
  // Stars given as 7.0 or as a negative count show as 0.
  EXPECT_EQ(results[2].title, "a/four (\u2605 0)");
  EXPECT_EQ(results[3].url, s.server.origin() + "/item?id=123");
  // With no url, the address is the discussion page for objectID. Non-integer comment counts show
  // as 0.
  EXPECT_EQ(results[3].description, "Peer technical discourse \u2022 10 upvotes \u2022 0 comments on Hacker News.");
  EXPECT_FALSE(results[3].is_secure);  // the loopback discussion page is http
  // An empty url also leads to the discussion page. A numeric objectID gives an empty id.
  EXPECT_EQ(results[4].url, s.server.origin() + "/item?id=");
}

TEST(WebSearch, AFailingSourceContributesNothing) {
  Services s;
  s.wikipedia(R"(["q",["A"],[""],["https://a"]])");
  s.answer("/search/repositories", read_fixture("github-secondary-rate-limit-abuse.json"), 403);
  s.answer("/api/v1/search", R"({"message":"not found","hits":"none"})", 404);
  s.server.serve("/", {.body = "<html>not json</html>", .content_type = "text/html"});
  // A 403, a 404 with the wrong hits type, and an HTML body each add nothing.
  EXPECT_THAT(ids(s.search("q")), ElementsAre("wiki_0"));

  // A source that stalls is cut off by its own time-out; the others still count.
  s.server.serve("/", {.body = "{}", .delay = 10s});
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_THAT(ids(s.search("q")), ElementsAre("wiki_0"));
  auto took = std::chrono::steady_clock::now() - t0;
  // The stalled source is given up after about 3.4 to 5 seconds, well before its 10-second delay
  // ends.
  EXPECT_GE(took, 3400ms);
  EXPECT_LT(took, 5000ms);

  // A source that answers without end is cut off at 8 MB and contributes nothing.
  s.server.serve("/", {.body = R"({"Abstract":")", .endless_body = true});
  testing::ResidentSetWatch memory;
  EXPECT_THAT(ids(s.search("q")), ElementsAre("wiki_0"));
  // Under AddressSanitizer every freed buffer stays resident in its quarantine; the bound holds
  // in the plain build.
  if (testing::kResidentBoundsHold) {
    // Peak memory growth must stay under 64 MiB while the endless answer is cut off.
    EXPECT_LT(memory.peak_growth(), std::size_t{64} << 20);
  }
}

}  // namespace
}  // namespace tovren::search
