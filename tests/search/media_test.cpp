/*
 * Tests the image and video searches. `images_for` runs `image_search` against one loopback server
 * that stands in for the "commons" service, and can hand back the request it sent. The tests then
 * check which pages are kept, in what order, and how their fields are filled. The video-page tests
 * call `parse_video_page` directly on script text built by `entry` and `titled`. The last test
 * drives `video_search` through two loopback servers, one for results pages and one for
 * thumbnails, and checks the request it sends.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace tovren::search {
namespace {

using ::testing::ElementsAre;
using testing::FixtureServer;

// The query has spaces around it so the recorded target shows that they are trimmed. `target` is
// written only when a request was recorded, so a caller's string stays untouched if none was sent.
std::vector<ImageResult> images_for(const std::string& answer, std::string* target = nullptr) {
  FixtureServer server;
  server.serve("/w/api.php", {.body = answer});
  auto client = testing::client_for({{"commons", &server}});
  auto out = testing::await<std::vector<ImageResult>>([&](auto done) { image_search(*client, " sun set ", done); });
  if (target != nullptr && !server.requests().empty()) *target = server.requests()[0].target;
  return out;
}

// Kept pages follow the byte order of their keys, not their numeric order: "100" < "10234" < "5" <
// "6" < "7" < "8" < "99" < "9876". After the skipped pages are dropped, that leaves 100, 8 and 99.
TEST(ImageSearch, ReadsPagesInByteOrderOfTheirKeys) {
  std::string target;
  auto images = images_for(R"({"batchcomplete":"","query":{"pages":{
      "99":{"title":"File:Sunset.jpg","imageinfo":[{"thumburl":"https://up/thumb/800px-Sunset.jpg","url":"https://up/Sunset.jpg",
            "descriptionurl":"https://commons/File:Sunset.jpg","width":4096}]},
      "100":{"title":"File:File:Twice.png","imageinfo":[{"url":"https://up/Twice.png","width":640.0,"height":480}]},
      "10234":{"title":"Logo.svg","imageinfo":[{"thumburl":"https://up/Logo.svg","url":"https://up/Logo.png"}]},
      "9876":{"imageinfo":[{"thumburl":7,"url":"https://up/x.jpg"}]},
      "5":{"title":"File:Doc","imageinfo":[{"thumburl":"https://up/doc.pdf"}]},
      "6":{"title":"File:Film","imageinfo":[{"url":"https://up/film.ogv"}]},
      "7":{"title":"File:None","imageinfo":[]},
      "8":{"title":"File:Huge.jpg","imageinfo":[{"url":"https://up/Huge.jpg","descriptionurl":"","width":4294967301,"height":-1}]}
  }}})",
                           &target);
  // The trimmed query " sun set " is form-encoded to "sun+set". The request limits the search to
  // namespace 6, takes at most 18 results and asks for 800-pixel thumbnails.
  EXPECT_EQ(target,
            "/w/api.php?action=query&generator=search&gsrsearch=sun+set&gsrnamespace=6&gsrlimit=18&prop=imageinfo"
            "&iiprop=url|size&iiurlwidth=800&format=json");
  std::vector<std::string> ids;
  for (const auto& i : images) ids.push_back(i.id);
  // "10234" (vector file) and "9876" (thumburl present but not text) are skipped; so are
  // the document, the video and the page without image information.
  EXPECT_THAT(ids, ElementsAre("commons_100", "commons_8", "commons_99"));

  // Page 100 loses the whole doubled "File:File:" prefix. It has no thumburl, so `url` falls back
  // to the full file address. `sourceUrl` falls back to that address as well, because there is no
  // descriptionurl. A width given as 640.0 is not an integer and gives null. The license text is
  // fixed.
  EXPECT_EQ(to_json(images[0]).dump(),
            R"({"id":"commons_100","title":"Twice.png","url":"https://up/Twice.png","source":"Wikimedia Commons",)"
            R"("sourceUrl":"https://up/Twice.png","width":null,"height":480,"license":"Verified Public / CC"})");
  EXPECT_EQ(images[1].source_url, "");                          // an empty description address stays
  EXPECT_EQ(images[1].width, std::optional<std::uint32_t>(5));  // 2^32 + 5, modulo 2^32
  // A negative height gives no height at all.
  EXPECT_EQ(images[1].height, std::nullopt);
  EXPECT_EQ(images[2].title, "Sunset.jpg");
  // When a thumburl is present it is taken over the full file address.
  EXPECT_EQ(images[2].url, "https://up/thumb/800px-Sunset.jpg");
  EXPECT_EQ(images[2].source_url, "https://commons/File:Sunset.jpg");
  EXPECT_EQ(images[2].width, std::optional<std::uint32_t>(4096));
  EXPECT_EQ(images[2].height, std::nullopt);
}

// The cases are: no query, pages given as an array, query given as a string, a top-level array,
// and text that is not JSON. Each one yields an empty list.
TEST(ImageSearch, UnexpectedAnswersGiveNothing) {
  for (const char* answer :
       {R"({"batchcomplete":""})", R"({"query":{"pages":[]}})", R"({"query":"x"})", "[1]", "not json"})
    EXPECT_TRUE(images_for(answer).empty()) << answer;
}

// A stand-in for a video results page: the page's script text around each entry.
std::string entry(const std::string& id, const std::string& title_part) {
  // Builds one `videoRenderer` object from an id, a thumbnail and an optional title fragment. The
  // fragment is followed by longBylineText, and the trailing comma lets entries be concatenated.
  return R"({"videoRenderer":{"videoId":")" + id + R"(","thumbnail":{"thumbnails":[{"url":"x"}]},)" + title_part +
         R"("longBylineText":{}}},)";
}
// Puts the title into the "runs" form with an accessibility member after it, so the title text is
// followed by more markup.
std::string titled(const std::string& id, const std::string& title) {
  return entry(id, R"("title":{"runs":[{"text":")" + title + R"("}],"accessibility":{}},)");
}

TEST(VideoPage, ReadsEntriesByMarkers) {
  std::string page = "<html><script>var ytInitialData = {\"contents\":[" + titled("dQw4w9WgXcQ", "Tom \\u0026 Jerry") +
                     titled("dQw4w9WgXcQ", "Repeat") +                         // same video again
                     titled("bad!id_0000", "Bad id") +                         // not an id character
                     entry("abcdefghijk", R"("title":{"simpleText":"x"},)") +  // no title marker
                     titled("q-_Q1234567", R"(Quote \" cut)") +                // an escaped quote still ends the title
                     R"("videoRenderer":{"videoId":"short)" + "]}</script></html>";
  // Of the six entries, the repeated id, the id with '!' and the truncated last entry are dropped,
  // which leaves 3. The entry without a runs title is kept with a title made from the query.
  auto videos = parse_video_page(page, "cats", "https://video", "https://thumbs");
  ASSERT_EQ(videos.size(), 3u);
  EXPECT_EQ(to_json(videos[0]).dump(),
            R"({"id":"dQw4w9WgXcQ","title":"Tom & Jerry","url":"https://video/watch?v=dQw4w9WgXcQ",)"
            R"("thumbnail":"https://thumbs/vi/dQw4w9WgXcQ/hqdefault.jpg","source":"YouTube",)"
            R"("category":"Broadcast & Documentary","embedUrl":"https://video/embed/dQw4w9WgXcQ"})");
  EXPECT_EQ(videos[1].id, "abcdefghijk");
  EXPECT_EQ(videos[1].title, "cats \u2014 Documentary & Broadcast");
  EXPECT_EQ(videos[2].title, "Quote \\");
}

// `id(i)` gives "video" plus a six-digit number, for example "video100011" when i is 11. That is
// exactly 11 characters, so the substr cuts nothing. The malformed ids swap in "bad?" for "vide",
// keeping the length but adding '?'.
TEST(VideoPage, ExaminesTwentyEntriesAndKeepsTwelve) {
  std::string page;
  auto id = [](int i) {
    std::string s = "video" + std::to_string(100000 + i);
    return s.substr(0, 11);
  };
  for (int i = 0; i < 30; ++i) page += i < 10 ? titled("bad?" + id(i).substr(4), "x") : titled(id(i), "v");
  // Ten malformed entries first: only ten of the first twenty remain.
  EXPECT_EQ(parse_video_page(page, "q", "o", "t").size(), 10u);
  page.clear();
  for (int i = 0; i < 30; ++i) page += titled(id(i), "v");
  auto twelve = parse_video_page(page, "q", "o", "t");
  // Thirty good entries: the first twelve are kept, so the last one is `id(11)`.
  ASSERT_EQ(twelve.size(), 12u);
  EXPECT_EQ(twelve.back().id, id(11));
  // A page with no entry markers gives an empty list.
  EXPECT_TRUE(parse_video_page("<html>Before you continue</html>", "q", "o", "t").empty());
}

TEST(VideoSearch, AsksAsADesktopBrowser) {
  FixtureServer video;
  // The results page holds only a bare entry, with no surrounding script, and it is still read.
  video.serve("/results", {.body = titled("dQw4w9WgXcQ", "A"), .content_type = "text/html"});
  FixtureServer thumbs;
  auto client = testing::client_for({{"video", &video}, {"video-thumbs", &thumbs}});
  auto videos = testing::await<std::vector<VideoResult>>([&](auto done) { video_search(*client, "c++ talk", done); });
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0].url, video.origin() + "/watch?v=dQw4w9WgXcQ");
  // The thumbnail address comes from the "video-thumbs" service origin, even though that server
  // serves nothing.
  EXPECT_EQ(videos[0].thumbnail, thumbs.origin() + "/vi/dQw4w9WgXcQ/hqdefault.jpg");
  auto sent = video.requests().at(0);
  // The query is form-encoded: each "+" becomes %2B and the space becomes "+".
  EXPECT_EQ(sent.target, "/results?search_query=c%2B%2B+talk");
  EXPECT_EQ(sent.headers["user-agent"],
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/124.0 Safari/537.36");
}

}  // namespace
}  // namespace tovren::search
