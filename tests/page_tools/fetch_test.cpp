/*
 * Tests inspect_page and ghost_fetch against FixtureServer routes over loopback. The tests cover:
 * any status is inspected, redirects are followed with no cookies kept, HTML is capped by
 * characters, invalid UTF-8 is replaced, unreadable bodies become empty results, and endless pages
 * are read up to kPageBodyLimit. Each test first registers routes, then starts a tool through
 * start_inspect or start_ghost, which turn its callback into a future, so several fetches can be
 * outstanding at once. Failures are told apart by the Fetch failed and Ghost fetch failed
 * prefixes.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>

#include "common/resident_set.hpp"
#include "fixture_server.hpp"
#include "page_tools/page_tools.hpp"

using namespace tovren::page_tools;
using tovren::Result;
using tovren::testing::closed_port;
using tovren::testing::FixtureResponse;
using tovren::testing::FixtureServer;
using Delivery = FixtureResponse::Delivery;

namespace {

std::string read_fixture(const std::string& name) {
  // TOVREN_FIXTURES names the fixture directory. A missing file reads as an empty string, not an
  // error.
  std::ifstream in(std::string(TOVREN_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::unique_ptr<tovren::net::HttpClient> make_client() {
  auto client = tovren::net::HttpClient::create({});
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
  // returning void.
  EXPECT_TRUE(client) << client.error();
  return std::move(client).value();
}

std::future<Result<PageInspection>> start_inspect(tovren::net::HttpClient& http, const std::string& url) {
  // The callback owns a shared_ptr to the promise, so the promise stays alive however late the
  // callback runs, after this function has returned.
  auto p = std::make_shared<std::promise<Result<PageInspection>>>();
  auto f = p->get_future();
  inspect_page(http, url, [p](Result<PageInspection> r) { p->set_value(std::move(r)); });
  return f;
}

std::future<Result<GhostFetchResult>> start_ghost(tovren::net::HttpClient& http, const std::string& url) {
  auto p = std::make_shared<std::promise<Result<GhostFetchResult>>>();
  auto f = p->get_future();
  ghost_fetch(http, url, [p](Result<GhostFetchResult> r) { p->set_value(std::move(r)); });
  return f;
}

class PageFetch : public ::testing::Test {
 protected:
  FixtureServer server;  // outlives the client, which closes its pooled connections first
  std::unique_ptr<tovren::net::HttpClient> http = make_client();
};

}  // namespace

TEST_F(PageFetch, InspectsWhatTheServerSentWhateverTheStatus) {
  server.route("/wiki/New_Zealand", {.body = read_fixture("page-wikipedia-article-new-zealand.html")});
  server.route("/gone", {.status = 404, .body = "<title>Not Found</title><h1>404</h1><a href=/>home</a>"});

  // The query string stays in the reported url, which is the address as requested.
  const std::string url = server.origin() + "/wiki/New_Zealand?from=test";
  auto page = start_inspect(*http, url).get();
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->url, url);
  EXPECT_EQ(page->title, "New Zealand - Wikipedia");
  EXPECT_EQ(page->word_count, 21997u);
  EXPECT_FALSE(page->is_https);
  // get returns an empty string for an absent header, so this accepts both no cookie header and an
  // empty one.
  EXPECT_TRUE(server.requests().back().get("cookie").empty());

  // A 404 is still inspected; its title, single heading and single link come from the error body.
  auto missing = start_inspect(*http, server.origin() + "/gone").get();
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ(missing->title, "Not Found");
  EXPECT_EQ(missing->headings, std::vector<std::string>{"404"});
  EXPECT_EQ(missing->links_count, 1u);

  auto ghost = start_ghost(*http, server.origin() + "/gone").get();
  ASSERT_TRUE(ghost) << ghost.error();
  EXPECT_EQ(ghost->html, "<title>Not Found</title><h1>404</h1><a href=/>home</a>");
  EXPECT_EQ(ghost->cookies_dropped, 0u);
}

TEST_F(PageFetch, RedirectChainKeepsNoCookiesAndCountsOnlyTheFinalOnes) {
  auto other_server = std::make_unique<FixtureServer>();  // a second origin, as an http-to-https hop would be
  FixtureServer& other = *other_server;
  // The Location host is upper-case LOCALHOST, and Set-Cookie appears in several letter cases
  // across the chain. Every hop sets cookies.
  server.route("/start", {.status = 302,
                          .headers = {{"Location", "http://LOCALHOST:" + std::to_string(other.port()) + "/hop"},
                                      {"Set-Cookie", "early=1; Path=/"},
                                      {"Set-Cookie", "early2=1"}}});
  // A relative Location, resolved against the second origin.
  other.route("/hop", {.status = 301, .headers = {{"Location", "/final"}, {"set-cookie", "mid=1"}}});
  other.route("/final", {.headers = {{"Set-Cookie", "a=1"},
                                     {"SET-COOKIE", "b=2; Path=/; HttpOnly; Secure; SameSite=Strict; Max-Age=9"},
                                     {"Set-Cookie", "c=3"}},
                         .body = "<title>Final</title>"});

  const std::string start = server.origin() + "/start";
  for (int round = 0; round < 2; ++round) {  // the second round finds no cookie kept from the first
    auto ghost = start_ghost(*http, start).get();
    ASSERT_TRUE(ghost) << ghost.error();
    // Where the chain ended, in standard serialization (host lower-cased).
    EXPECT_EQ(ghost->final_url, "http://localhost:" + std::to_string(other.port()) + "/final");
    // Only the three Set-Cookie headers of the final response are counted. The two from /start and
    // the one from /hop are dropped without counting.
    EXPECT_EQ(ghost->cookies_dropped, 3u);
    EXPECT_EQ(ghost->html, "<title>Final</title>");
    if (round == 0) {
      std::string json = ghost->to_json().dump();
      // latencyMs is the last member, so everything after the last colon is replaced with 0}.
      json.replace(json.rfind(':') + 1, std::string::npos, "0}");  // the latency varies
      EXPECT_EQ(json, R"({"finalUrl":"http://localhost:)" + std::to_string(other.port()) +
                          R"(/final","html":"<title>Final</title>","cookiesDropped":3,"latencyMs":0})");
    }
  }
  auto page = start_inspect(*http, start).get();
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->url, start);  // the address asked for, not where it ended
  EXPECT_EQ(page->title, "Final");
  // Plain http makes the summary end with this transport line.
  EXPECT_TRUE(page->summary.ends_with("Transport: Unencrypted HTTP."));

  auto first = server.requests();
  auto second = other.requests();
  // Two ghost rounds and one inspection each hit /start once, giving 3. They hit /hop and /final
  // once each, giving 6 on the other server.
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 6u);
  first.insert(first.end(), second.begin(), second.end());
  // Counts, over all nine requests, those whose DNT header equals 1.
  int with_dnt = 0;
  for (const auto& r : first) {
    EXPECT_FALSE(r.has("cookie")) << r.path;
    with_dnt += r.get("dnt") == "1";
  }
  // Every hop of the two ghost fetches asks not to be tracked; the inspector adds no header.
  EXPECT_EQ(with_dnt, 6);
}

TEST_F(PageFetch, GhostHtmlIsCutAtTwoMillionCharacters) {
  // One ASCII byte, then two-byte, one-byte and three-byte characters: a byte-count cut
  // would land inside a character.
  const std::string pattern = "\u00e9a\u20ac";
  // The body is x followed by repeats of a 6-byte, 3-character pattern until it reaches 5,000,000
  // bytes.
  std::string body = "x";
  while (body.size() < 5'000'000) body += pattern;
  std::string expected = "x";
  // 1 + 666,666 × 3 = 1,999,999 characters, and one more é makes 2,000,000. In bytes that is 1 +
  // 666,666 × 6 + 2 = 3,999,999.
  for (int i = 0; i < 666'666; ++i) expected += pattern;
  expected += "\u00e9";  // the 2,000,000th character
  server.route("/big", {.body = body});
  server.route("/small", {.body = "\u00e9t\u00e9"});

  auto big = start_ghost(*http, server.origin() + "/big").get();
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->html.size(), expected.size());
  // EXPECT_TRUE on == prints no values on failure, unlike EXPECT_EQ, which would print
  // multi-megabyte strings.
  EXPECT_TRUE(big->html == expected);

  auto small = start_ghost(*http, server.origin() + "/small").get();
  ASSERT_TRUE(small) << small.error();
  // A body under the cap comes back whole.
  EXPECT_EQ(small->html, "\u00e9t\u00e9");
}

TEST_F(PageFetch, InvalidUtf8IsReplacedNotRejected) {
  // A lone 0xE9 is invalid UTF-8; both tools must replace it with U+FFFD.
  server.route("/latin1", {.body = "<title>caf\xe9</title>"});
  auto ghost = start_ghost(*http, server.origin() + "/latin1").get();
  ASSERT_TRUE(ghost) << ghost.error();
  EXPECT_EQ(ghost->html, "<title>caf\uFFFD</title>");
  auto page = start_inspect(*http, server.origin() + "/latin1").get();
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->title, "caf\uFFFD");
}

TEST_F(PageFetch, RequestsThatCannotCompleteAreErrors) {
  server.route("/to-file", {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}});
  const std::string urls[] = {
      "file:///etc/passwd",  // only http and https are fetched
      "ftp://127.0.0.1/",
      server.origin() + "/to-file",                               // not through a redirect either
      "http://127.0.0.1:" + std::to_string(closed_port()) + "/",  // nothing listening
      "not a url at all",
      "",
  };
  // Every URL must fail in both tools, each with its own prefix followed by a detail.
  for (const std::string& url : urls) {
    auto page = start_inspect(*http, url).get();
    ASSERT_FALSE(page) << url;
    EXPECT_TRUE(page.error().starts_with("Fetch failed: ")) << page.error();
    EXPECT_GT(page.error().size(), std::string("Fetch failed: ").size()) << url;

    auto ghost = start_ghost(*http, url).get();
    ASSERT_FALSE(ghost) << url;
    EXPECT_TRUE(ghost.error().starts_with("Ghost fetch failed: ")) << ghost.error();
    EXPECT_GT(ghost.error().size(), std::string("Ghost fetch failed: ").size()) << url;
  }
}

TEST_F(PageFetch, BodyThatCannotBeReadIsEmptyNotAnError) {
  const std::string html = "<title>Half</title><h1>Heading</h1><a href=/>x</a><script></script>";
  server.route("/cut", {.headers = {{"Set-Cookie", "s=1"}}, .body = html, .delivery = Delivery::CutMidBody});
  // Half of the 67-byte markup plus 4096 spaces is 2081 bytes, so all the markup arrives before
  // the stall. The results are still expected to be empty, so a partly read body is discarded.
  server.route("/stall-body", {.body = html + std::string(4096, ' '), .delivery = Delivery::StallMidBody});
  server.route("/stall-headers", {.body = html, .delivery = Delivery::StallBeforeHeaders});

  // The slow cases run side by side, so the suite waits for the longest time-out only.
  auto inspect_cut = start_inspect(*http, server.origin() + "/cut");
  auto ghost_cut = start_ghost(*http, server.origin() + "/cut");
  auto inspect_stall = start_inspect(*http, server.origin() + "/stall-body");
  auto ghost_stall = start_ghost(*http, server.origin() + "/stall-body");
  auto inspect_silent = start_inspect(*http, server.origin() + "/stall-headers");
  auto ghost_silent = start_ghost(*http, server.origin() + "/stall-headers");

  // An unreadable body inspects as an empty page: the title falls back to the url, there are no
  // words, and the reading time is 1 min.
  for (auto* f : {&inspect_cut, &inspect_stall}) {
    auto page = f->get();
    ASSERT_TRUE(page) << page.error();
    EXPECT_EQ(page->title, page->url);
    EXPECT_EQ(page->word_count, 0u);
    EXPECT_EQ(page->reading_time, "1 min");
    EXPECT_TRUE(page->headings.empty());
    EXPECT_EQ(page->links_count + page->scripts_count, 0u);
  }
  auto cut = ghost_cut.get();
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ(cut->html, "");
  // The cookie in the headers still counts even though the body was lost.
  EXPECT_EQ(cut->cookies_dropped, 1u);
  EXPECT_EQ(cut->final_url, server.origin() + "/cut");

  auto stalled = ghost_stall.get();
  ASSERT_TRUE(stalled) << stalled.error();
  EXPECT_EQ(stalled->html, "");
  EXPECT_GE(stalled->latency_ms, 7000u);  // the ghost fetch waits 7 s, not the inspector's 5

  // No headers at all is a fetch error, unlike a body cut after the headers arrived.
  auto silent_page = inspect_silent.get();
  ASSERT_FALSE(silent_page);
  EXPECT_TRUE(silent_page.error().starts_with("Fetch failed: ")) << silent_page.error();
  auto silent_ghost = ghost_silent.get();
  ASSERT_FALSE(silent_ghost);
  EXPECT_TRUE(silent_ghost.error().starts_with("Ghost fetch failed: ")) << silent_ghost.error();
}

// A page without end: both tools read its first 8 MB, stop there and carry on with that much,
// so memory stays bounded whatever the server sends.
TEST_F(PageFetch, EndlessPageIsReadUpToItsFirstEightMegabytes) {
  const std::string unit = "<p>word</p> ";
  server.route("/endless", {.body = unit, .delivery = Delivery::Endless});
  // What the server sends: `unit` repeated in chunks of whole units.
  std::string stream;
  while (stream.size() < kPageBodyLimit) stream += unit;
  // Trimmed to exactly kPageBodyLimit bytes, the prefix both tools are expected to keep. The
  // server sends whole units, so its stream starts with this text.
  stream.resize(kPageBodyLimit);

  tovren::testing::ResidentSetWatch memory;
  auto ghost = start_ghost(*http, server.origin() + "/endless").get();
  auto page = start_inspect(*http, server.origin() + "/endless").get();
  // Under AddressSanitizer every freed buffer stays resident in its quarantine; the bound holds
  // in the plain build.
  if (tovren::testing::kResidentBoundsHold) {
    // The server offers 256 MiB, while growth must stay under 96 MiB for the two fetches together.
    EXPECT_LT(memory.peak_growth(), std::size_t{96} << 20);
  }

  ASSERT_TRUE(ghost) << ghost.error();
  EXPECT_EQ(ghost->html.size(), kGhostHtmlLimit);
  // The body is ASCII, so the ghost cut at kGhostHtmlLimit characters is the same length in bytes.
  EXPECT_TRUE(ghost->html == stream.substr(0, kGhostHtmlLimit));
  ASSERT_TRUE(page) << page.error();
  // The inspector's count must equal count_page_words over the same truncated stream, so a word
  // split at the cut is counted as that function counts it.
  EXPECT_EQ(page->word_count, count_page_words(stream));
  EXPECT_GT(page->word_count, 600'000u);
}
