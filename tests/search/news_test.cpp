/*
 * Tests reading and fetching a news RSS feed. `item` and `full_item` build `<item>` elements, and
 * `parse_news_feed` is called directly on feeds made from them. The tests check default values,
 * skipped items, numbering and the examination limit. The last test goes through `news_search`
 * with a loopback "news" server to check the request target, how bad bytes are handled, the
 * whitespace query and an error status.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tovren::search {
namespace {

using ::testing::ElementsAre;
using testing::FixtureServer;

std::string item(const std::string& inner) { return "<item>" + inner + "</item>\n"; }

// A complete item numbered n, with title, link, date, source and description.
std::string full_item(int n) {
  return item("<title>Story " + std::to_string(n) + "</title><link>https://news.example/" + std::to_string(n) +
              "</link><pubDate>Tue, 05 Mar 2024 14:30:00 GMT</pubDate><source url=\"https://pub\">Pub</source>"
              "<description>d</description>");
}

// The channel's own title and link come before any item and do not produce an article.
TEST(NewsFeed, ReadsItemsWithTheirDefaults) {
  std::string feed =
      "<?xml version=\"1.0\"?><rss><channel><title>Channel title</title><link>https://channel</link>" +
      item(
          "<title><![CDATA[Markets &amp; Money]]></title><link>https://a</link>"
          "<pubDate>Tue, 05 Mar 2024 14:30:00 GMT</pubDate><source url=\"https://r\">Reuters</source>"
          "<description>&lt;a href=\"https://a\"&gt;Markets&lt;/a&gt;&amp;nbsp;&lt;font color=\"#6f6f6f\"&gt;"
          "Reuters&lt;/font&gt;</description>") +
      item("<title>No link</title>") +  // skipped; its number stays unused
      item("<title>Bare</title><link>https://b</link><description></description>") +
      item("<title>Empty parts</title><link>https://c</link><pubDate></pubDate><source></source>") + "</channel></rss>";
  // The item without a link is dropped, so four items give three articles.
  auto articles = parse_news_feed(feed);
  ASSERT_EQ(articles.size(), 3u);

  // CDATA and entities in the title are decoded. The date loses its seconds and zone: "Tue, 05 Mar
  // 2024 14:30:00 GMT" becomes "Tue, 05 Mar 2024 14:30". The escaped description markup is
  // unescaped. The category is fixed.
  EXPECT_EQ(to_json(articles[0]).dump(),
            R"({"id":"gnews_0","title":"Markets & Money","source":"Reuters","date":"Tue, 05 Mar 2024 14:30",)"
            R"("description":"<a href=\"https://a\">Markets</a> <font color=\"#6f6f6f\">Reuters</font>",)"
            R"("url":"https://a","category":"Global Wire"})");
  // Ids follow the item's position, so the third item is "gnews_2" even though the second was
  // skipped.
  EXPECT_EQ(articles[1].id, "gnews_2");
  EXPECT_EQ(articles[1].source, "Global News Wire");
  EXPECT_EQ(articles[1].date, "Recent Dispatch");
  EXPECT_EQ(articles[1].description, "Bare");  // empty description: the title
  // An element that is present but empty stays empty. Only an absent source or date takes the
  // default text.
  EXPECT_EQ(articles[2].date, "");
  EXPECT_EQ(articles[2].source, "");
}

TEST(NewsFeed, ExaminesAtMostTwelveItemsAndKeepsTheirNumbers) {
  std::string feed = "<rss><channel><title>c</title>";
  // Item 3 has an empty title and is skipped.
  for (int i = 0; i < 30; ++i) feed += i == 3 ? item("<title></title><link>https://x</link>") : full_item(i);
  auto articles = parse_news_feed(feed);
  // Only the first twelve items are examined; twelve minus the one skipped gives 11.
  ASSERT_EQ(articles.size(), 11u);
  EXPECT_EQ(articles.front().id, "gnews_0");
  EXPECT_EQ(articles[3].id, "gnews_4");
  EXPECT_EQ(articles.back().id, "gnews_11");

  EXPECT_TRUE(parse_news_feed("<rss><channel><title>Only a channel</title></channel></rss>").empty());
  // Elements never reach into the next item.
  auto split = parse_news_feed(item("<title>A</title>") + item("<link>https://b</link><title>B</title>"));
  ASSERT_EQ(split.size(), 1u);
  EXPECT_EQ(split[0].id, "gnews_1");
}

TEST(NewsSearch, FetchesTheFeedAsText) {
  FixtureServer server;
  server.serve("/rss/search", {.body = "<rss>" + item("<title>Caf\xE9 \xC3\xA9</title><link>https://a</link>"),
                               .content_type = "application/rss+xml"});
  auto client = testing::client_for({{"news", &server}});
  // The query " a&b " is trimmed and "&" is encoded as %26 in the target, while hl, gl and ceid
  // are fixed.
  auto articles = testing::await<std::vector<NewsArticle>>([&](auto done) { news_search(*client, " a&b ", done); });
  ASSERT_EQ(articles.size(), 1u);
  EXPECT_EQ(articles[0].title, "Caf\xEF\xBF\xBD \xC3\xA9");  // a bad byte is U+FFFD, not a failure
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].target, "/rss/search?q=a%26b&hl=en-US&gl=US&ceid=US:en");

  // A whitespace-only query returns at once without a request, so the count stays at 1.
  EXPECT_TRUE(testing::await<std::vector<NewsArticle>>([&](auto done) { news_search(*client, "  ", done); }).empty());
  EXPECT_EQ(server.requests().size(), 1u);

  // A 503 status gives an empty list.
  server.serve("/rss/search", {.status = 503, .body = "", .content_type = "text/plain"});
  EXPECT_TRUE(testing::await<std::vector<NewsArticle>>([&](auto done) { news_search(*client, "x", done); }).empty());
}

}  // namespace
}  // namespace tovren::search
