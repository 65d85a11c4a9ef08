/*
 * Checks the page inspector's headings, word, link and script counts, reading time, title, JSON
 * record and summary against small hand-made pages and two stored real pages. Most tests are
 * tables of cases run in one loop, and each failure is tagged with the case's reason or file name.
 * The PageScan test builds bodies from a token list with a fixed-seed generator, so every run sees
 * the same inputs. It then compares each scan variant this processor supports against slow
 * reference counts: the words of the decoded, cleaned text, and plain substring searches for the
 * markers.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "page_tools/page_scan.hpp"
#include "page_tools/page_tools.hpp"
#include "text/text.hpp"

using tovren::page_tools::inspect_html;
using tovren::page_tools::page_headings;
using Strings = std::vector<std::string>;

namespace {

// Reads the whole file from the TOVREN_FIXTURES directory in binary mode, so bytes reach the
// inspector unchanged. A file that cannot be opened yields an empty string rather than an
// exception.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(TOVREN_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Gives exactly n one-letter words separated by single spaces; words(220) is 440 bytes long.
std::string words(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "w ";
  return s;
}

}  // namespace

// Worked case: thirty two-byte é plus thirty 'a' is 60 characters but 90 bytes, and 90 bytes is
// already dropped. The unclosed first h1 still takes one of the four h1 slots, so "d" is never
// reached.
TEST(PageHeadings, Rules) {
  // At 120 bytes, this is well past the 89-byte limit the next case pins down.
  const std::string long_text(120, 'x');
  struct Case {
    const char* why;
    std::string html;
    Strings expected;
  } cases[] = {
      {"markup inside is cleaned", "<h1 class=t><span>A</span> <b>B</b></h1>", {"A B"}},
      {"120 characters is too long; empty is dropped",
       "<h1>" + long_text + "</h1><h2></h2><h2> <i></i> </h2><h2>kept</h2>",
       {"kept"}},
      {"89 bytes kept, 90 dropped",
       "<h2>" + std::string(89, 'a') + "</h2><h2>" + std::string(90, 'b') + "</h2>",
       {std::string(89, 'a')}},
      {"length is counted in bytes, not characters",
       "<h1>" + repeat("\u00e9", 30) + std::string(30, 'a') + "</h1>",
       {}},
      {"only the first four h1 pieces are looked at",
       "<h1>1</h1><h1>2</h1><h1>3</h1><h1>4</h1><h1>5</h1><h1>6</h1>",
       {"1", "2", "3", "4"}},
      {"a piece without its closing tag gives nothing but still uses up a slot",
       "<h1>open<h1>a</h1><h1>b</h1><h1>c</h1><h1>d</h1>",
       {"a", "b", "c"}},
      {"the closing tag must be in the same piece", "<h2>x<h2>y</h2>", {"y"}},
      {"h1 texts come before h2 texts", "<h2>second</h2><h1>first</h1>", {"first", "second"}},
      {"names match as prefixes, like the searches they are", "<h1x>odd</h1>", {"odd"}},
      {"upper-case tags are not headings", "<H1>no</H1>", {}},
      {"entities decode", "<h1>Tom &amp; Jerry</h1>", {"Tom & Jerry"}},
  };
  // Comparing whole vectors checks both which headings survive and their order.
  for (const Case& c : cases) EXPECT_EQ(page_headings(c.html), c.expected) << c.why;
}

// Reading time is words divided by 220, rounded up, with a floor of one minute: 0 and 220 words
// give "1 min", and 221 gives "2 min". The script case has 5 words, "var a = 1;" giving four and
// "p{}" one, because tags go but their contents stay.
TEST(InspectHtml, CountsAndReadingTime) {
  struct Case {
    const char* why;
    std::string html;
    std::uint64_t words, links, scripts;
    const char* reading;
  } cases[] = {
      {"empty page", "", 0, 0, 0, "1 min"},
      {"exactly one minute", words(220), 220, 0, 0, "1 min"},
      {"one word more rounds up", words(221), 221, 0, 0, "2 min"},
      {"script and style contents are words too", "<script>var a = 1;</script><style>p{}</style>", 5, 0, 1, "1 min"},
      {"only \"<a \" is a link", "<a href=x>1</a><a\nhref=y>2</a><A HREF=z>3</A><abbr>4</abbr>", 4, 1, 0, "1 min"},
      {"\"<script\" also counts <scripts>", "<script></script><scripts><SCRIPT>", 0, 0, 2, "1 min"},
      {"unicode white space separates words", "a\u00a0b\u3000c\u2028d &nbsp;e", 5, 0, 0, "1 min"},
  };
  // In the link case only the first anchor matches "<a " exactly (newline, upper case and "<abbr"
  // do not), while the four digits are the words. In the script case "<script>" and "<scripts>"
  // both contain "<script", but "</script>" and "<SCRIPT>" do not.
  for (const Case& c : cases) {
    // The latency argument only feeds the record and summary, so 0 has no effect on these counts.
    auto p = inspect_html("https://x/", c.html, 0);
    EXPECT_EQ(p.word_count, c.words) << c.why;
    EXPECT_EQ(p.links_count, c.links) << c.why;
    EXPECT_EQ(p.scripts_count, c.scripts) << c.why;
    EXPECT_EQ(p.reading_time, c.reading) << c.why;
  }
}

// A missing or unclosed title falls back to the URL. A present but empty title stays empty. Inner
// markup is stripped, entities are decoded and surrounding blanks are trimmed.
TEST(InspectHtml, TitleFallsBackToTheUrlOnlyWhenMissing) {
  EXPECT_EQ(inspect_html("http://a/", "<p>no title</p>", 0).title, "http://a/");
  EXPECT_EQ(inspect_html("http://a/", "<title></title>", 0).title, "");
  EXPECT_EQ(inspect_html("http://a/", "<title>unclosed", 0).title, "http://a/");
  EXPECT_EQ(inspect_html("http://a/", "<title lang=en> A &amp; <b>B</b> </title>", 0).title, "A & B");
}

TEST(InspectHtml, RecordAndSummary) {
  // The 4 words are "Hi", "\"there\"", "Top" and "x", so title, heading and link text all count.
  // Latency 42 appears both as latencyMs and in the summary.
  auto p = inspect_html("http://example.test/page", "<title>Hi \"there\"</title><h1>Top</h1><a href=/>x</a>", 42);
  EXPECT_EQ(tovren::Json(p.to_json()).dump(),
            R"({"url":"http://example.test/page","title":"Hi \"there\"","latencyMs":42,"wordCount":4,)"
            R"("readingTime":"1 min","headings":["Top"],"linksCount":1,"scriptsCount":0,"isHttps":false,)"
            R"("summary":"Native Keelstone inspector analyzed \"Hi \"there\"\" in 42 ms )"
            "\u2022 4 words \u2022 1 links "
            "\u2022 0 script tags \u2022 Transport: Unencrypted HTTP.\"}");

  // Only a case-sensitive "https://" at the very start counts.
  for (auto [url, https] : std::vector<std::pair<std::string, bool>>{
           {"https://a/", true}, {"HTTPS://a/", false}, {" https://a/", false}, {"http://a/", false}}) {
    // An empty body isolates the URL check; the summary's last clause must follow is_https.
    auto q = inspect_html(url, "", 0);
    EXPECT_EQ(q.is_https, https) << url;
    EXPECT_TRUE(q.summary.ends_with(https ? "Transport: HTTPS Encrypted." : "Transport: Unencrypted HTTP.")) << url;
  }
}

// The reading times follow the same rounding: 21997 / 220 = 99.99, which rounds up to "100 min",
// and 6820 / 220 is exactly 31, giving "31 min".
TEST(InspectHtml, RealPages) {
  struct Case {
    const char* file;
    const char* title;
    std::uint64_t words, links, scripts;
    const char* reading;
    Strings headings;
  } cases[] = {
      {"page-wikipedia-article-new-zealand.html",
       "New Zealand - Wikipedia",
       21997,
       3356,
       7,
       "100 min",
       {"New Zealand", "Contents", "Etymology", "History", "Government and politics"}},
      {"page-bbc-news-article.html",
       "Obama admits US gun laws are his 'biggest frustration' - BBC News",
       6820,
       269,
       164,
       "31 min",
       {"Obama admits US gun laws are his 'biggest frustration'", "Accessibility links", "BBC navigation", "More",
        "News navigation"}},
  };
  for (const Case& c : cases) {
    auto p = inspect_html("https://example.test/", read_fixture(c.file), 7);
    EXPECT_EQ(p.title, c.title) << c.file;
    EXPECT_EQ(p.word_count, c.words) << c.file;
    EXPECT_EQ(p.links_count, c.links) << c.file;
    EXPECT_EQ(p.scripts_count, c.scripts) << c.file;
    EXPECT_EQ(p.reading_time, c.reading) << c.file;
    EXPECT_EQ(p.headings, c.headings) << c.file;
  }
}

namespace {

// The word count as the rules state it: decode, clean, split on white space.
std::uint64_t words_of_cleaned_text(std::string_view body) {
  // A word starts at each non-space byte that opens the string or follows a space. Only ASCII
  // spaces separate words here, so this reference relies on clean_text leaving no other white
  // space. For example, "a  b" counts 2.
  std::string text = tovren::text::clean_text(tovren::text::to_utf8_lossy(body));
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) ++n;
  return n;
}

// The markers as plain searches would find them: every position of each pattern.
tovren::page_tools::PageScan markers_by_search(std::string_view body) {
  tovren::page_tools::PageScan m;
  auto count = [&body](std::string_view what) {
    std::uint64_t n = 0;
    // Resuming at at + 1 counts overlapping matches as well, exactly like a plain repeated search.
    for (auto at = body.find(what); at != std::string_view::npos; at = body.find(what, at + 1)) ++n;
    return n;
  };
  m.links = count("<a ");
  m.scripts = count("<script");
  // Records the start offsets of "<h1" and "<h2", at most five of each, which is the number of
  // starts PageScan is compared against.
  for (auto [pattern, starts] : {std::pair{"<h1", &m.h1}, std::pair{"<h2", &m.h2}}) {
    for (auto at = body.find(pattern); at != std::string_view::npos && starts->size() < 5;
         at = body.find(pattern, at + 1))
      starts->push_back(at);
  }
  return m;
}

std::vector<tovren::page_tools::ScanIsa> supported_isas() {
  using tovren::page_tools::ScanIsa;
  std::vector<ScanIsa> out;
  // Keeps only the variants scan_isa_supported accepts on this machine, so the test never runs
  // instructions the processor lacks.
  for (ScanIsa isa : {ScanIsa::kBase, ScanIsa::kAvx2, ScanIsa::kAvx512})
    if (tovren::page_tools::scan_isa_supported(isa)) out.push_back(isa);
  return out;
}

}  // namespace

// Every compiled variant of the pass (plain, AVX2, AVX-512, as far as this processor runs
// them) against the rules applied the slow way.
TEST(PageScan, MatchesTheCleanedTextAndPlainSearches) {
  // Tokens that stress the shortcut: tags and stray brackets, entities that do or do not
  // become blanks after "&amp;" is decoded, multi-byte white space, invalid or cut UTF-8 next
  // to white space, and the markers (also cut short).
  const std::vector<std::string> tokens = {
      "a",
      "bc",
      " ",
      "\t",
      "\n",
      "\r",
      "\v\f",
      "<",
      ">",
      "<b>",
      "</p>",
      "<br/",
      "&",
      "&amp;",
      "amp;",
      "&nbsp;",
      "nbsp;",
      "&amp;nbsp;",
      "&amp;amp;nbsp;",
      "&lt;",
      "&quot;",
      "\xC2\xA0",
      "\xC2\x85",
      "\xE2\x80\x80",
      "\xE2\x80\x8A",
      "\xE2\x80\x8B",
      "\xE2\x80\xA8",
      "\xE2\x80\xAF",
      "\xE2\x81\x9F",
      "\xE3\x80\x80",
      "\xE1\x9A\x80",
      "\xC2",
      "\xE2\x80",
      "\xE3",
      "\xFF",
      "\x80",
      "\xF0\x9F\x98\x80",
      "\xE2\x82\xAC",
      "\xC3\xA9",
      "<a ",
      "<a",
      "<script",
      "<scr",
      "<h1",
      "<h2>",
      "<h",
      "<h3",
  };
  const auto isas = supported_isas();
  std::uint32_t seed = 12345;
  // A 32-bit linear congruential generator with a fixed seed makes all 24,000 bodies identical on
  // every run, so a failure can be reproduced.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  // Short bodies, then long ones whose tags, entities and white space straddle the 64-byte
  // blocks the pass works in.
  for (int round = 0; round < 24000; ++round) {
    std::string body;
    // The first 20,000 rounds use 0 to 47 tokens and the last 4,000 use up to 399. A count of 0
    // also tests the empty body.
    int n = static_cast<int>(next() % (round < 20000 ? 48 : 400));
    // Shifting out the low 8 bits avoids the generator's low bits, which repeat with short
    // periods.
    for (int k = 0; k < n; ++k) body += tokens[(next() >> 8) % tokens.size()];
    const auto words = words_of_cleaned_text(body);
    const auto markers = markers_by_search(body);
    for (auto isa : isas) {
      const auto scan = tovren::page_tools::scan_page_as(isa, body, true);
      // ASSERT stops at the first mismatch and prints the failing body, instead of flooding the
      // output across the remaining rounds.
      ASSERT_EQ(scan.words, words) << "isa " << static_cast<int>(isa) << ", body: " << body;
      ASSERT_EQ(scan.links, markers.links) << "isa " << static_cast<int>(isa) << ", body: " << body;
      ASSERT_EQ(scan.scripts, markers.scripts) << "isa " << static_cast<int>(isa) << ", body: " << body;
      ASSERT_EQ(scan.h1, markers.h1) << "isa " << static_cast<int>(isa) << ", body: " << body;
      ASSERT_EQ(scan.h2, markers.h2) << "isa " << static_cast<int>(isa) << ", body: " << body;
    }
  }
  for (const char* file : {"page-wikipedia-article-new-zealand.html", "page-bbc-news-article.html"}) {
    std::string page = read_fixture(file);
    const auto words = words_of_cleaned_text(page);
    const auto markers = markers_by_search(page);
    // The real pages also check count_page_words, the word-only entry point, against the same
    // reference.
    EXPECT_EQ(tovren::page_tools::count_page_words(page), words) << file;
    for (auto isa : isas) {
      const auto scan = tovren::page_tools::scan_page_as(isa, page, true);
      EXPECT_EQ(scan.words, words) << file;
      EXPECT_EQ(scan.links, markers.links) << file;
      EXPECT_EQ(scan.scripts, markers.scripts) << file;
      EXPECT_EQ(scan.h1, markers.h1) << file;
      EXPECT_EQ(scan.h2, markers.h2) << file;
    }
  }
}

TEST(InspectHtml, InvalidUtf8InTitleAndHeadings) {
  // Each invalid lone byte becomes U+FFFD, in the title and heading and also the trailing \xff,
  // which then counts as a word: title, heading and that replacement make 3.
  auto p = inspect_html("http://a/", "<title>caf\xe9</title><h1>na\xefve</h1> \xff", 0);
  EXPECT_EQ(p.title, "caf\uFFFD");
  EXPECT_EQ(p.headings, Strings{"na\uFFFDve"});
  EXPECT_EQ(p.word_count, 3u);
}
