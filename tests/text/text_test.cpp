#include <gtest/gtest.h>

#include "text/text.hpp"

namespace tovren::text {
namespace {

TEST(CleanText, StripsTagsThenDecodesThenCollapses) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"<p>Tom &amp; Jerry</p>\n\n<b>x</b>", "Tom & Jerry x"},
      {"1 &lt; 2", "1 < 2"},
      {"&lt;i&gt;a&lt;/i&gt;", "<i>a</i>"},  // decoded markup is not stripped again
      {"a < b", "a"},                        // an unmatched "<" drops the rest
      {"&amp;lt;", "<"},                     // "&amp;" is decoded first
      {"a>b", "a b"},                        // a lone ">" is a blank
      {"&quot;q&quot; &#39;s&apos; &gt; &nbsp;x", "\"q\" 's' > x"},
      {"&eacute;&#233;", "&eacute;&#233;"},  // only seven entities are known
      {"<!-- <b> -->kept", "-- kept"},       // comments are not understood
      {"\xE2\x80\x83 a\xC2\xA0\xC2\xA0 b \xE3\x80\x80", "a b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_text(c.input), c.expected) << c.input;
}

TEST(ExtractTag, TakesTheFirstCompleteElement) {
  struct Case {
    const char* markup;
    const char* tag;
    std::optional<std::string> expected;
  } cases[] = {
      {"<item><title><![CDATA[Hello <em>world</em>]]></title></item>", "title", "Hello world"},
      {"<title> <![CDATA[<![CDATA[x]]>]]> </title>", "title", "x"},
      {"<link href=\"a\"/><x/>", "link", std::nullopt},  // self-closing, no end tag
      {"<summary></summary>", "summary", ""},            // empty, but present
      {"<summary>   </summary>", "summary", ""},
      {"<titles>a</titles><title>b</title>", "title", "a b"},  // name is a prefix match
      {"<source url=\"https://x\">Reuters</source>", "source", "Reuters"},
      {"<title>Markets &amp; Money</title>", "title", "Markets & Money"},
      {"<title>open", "title", std::nullopt},
      {"<title", "title", std::nullopt},
      {"no markup", "title", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = extract_tag(c.markup, c.tag);
    EXPECT_EQ(got, c.expected) << c.markup;
  }
}

TEST(DecodeUtf8Lossy, OneReplacementPerMaximalSubpart) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    std::string input;
    std::string expected;
  } cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"\xE2\x82"
       "A",
       fffd + "A"},                                     // truncated three-byte sequence: one U+FFFD
      {"\xF0\x9F\x98", fffd},                           // truncated at the end
      {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogates are not scalar values
      {"\xC0\xAF", fffd + fffd},                        // overlong
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\x80\x80", fffd + fffd},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_utf8_lossy(c.input), c.expected);
}

TEST(TruncateChars, CountsScalarValuesNotBytes) {
  EXPECT_EQ(truncate_chars("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(truncate_chars("\xF0\x9F\x98\x80\xF0\x9F\x98\x80x", 1), "\xF0\x9F\x98\x80");
  EXPECT_EQ(truncate_chars("Tue, 05 Mar 2024 14:30:00 GMT", 22), "Tue, 05 Mar 2024 14:30");
  EXPECT_EQ(truncate_chars("short", 22), "short");
}

TEST(ToLower, IsFullUnicodeLowerCasing) {
  EXPECT_EQ(to_lower("HTTPS://EN.Wikipedia.ORG/Wiki/X"), "https://en.wikipedia.org/wiki/x");
  EXPECT_EQ(to_lower("https://x/\xC3\x89T\xC3\x89"), "https://x/\xC3\xA9t\xC3\xA9");  // ÉTÉ
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");                                       // İ → i̇
  EXPECT_EQ(to_lower("\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCF\x82");                        // ΟΣ → ος
}

}  // namespace
}  // namespace tovren::text
