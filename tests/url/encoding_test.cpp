// Percent-encoding and application/x-www-form-urlencoded.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "url/url.hpp"

namespace tovren::url {
namespace {

using namespace std::string_literals;

TEST(PercentEncode, SetsDifferWhereTheyShould) {
  // One row per character that tells the sets apart; columns in EncodeSet order:
  // C0 control, fragment, query, special-query, path, userinfo, component, form-urlencoded.
  const struct {
    char c;
    const char* in_set;
  } rows[] = {
      {'a', "00000000"}, {'*', "00000000"}, {'\x1f', "11111111"}, {'\x7f', "11111111"}, {' ', "01111111"},
      {'"', "01111111"}, {'#', "00111111"}, {'<', "01111111"},    {'`', "01001111"},    {'\'', "00010001"},
      {'?', "00001111"}, {'^', "00001111"}, {'{', "00001111"},    {'/', "00000111"},    {':', "00000111"},
      {'@', "00000111"}, {'|', "00000111"}, {'=', "00000111"},    {'$', "00000011"},    {'%', "00000011"},
      {'+', "00000011"}, {'!', "00000001"}, {'~', "00000001"},    {'(', "00000001"},
  };
  for (const auto& row : rows) {
    for (int set = 0; set < 8; ++set) {
      const std::string in(1, row.c);
      const bool encoded = percent_encode(in, static_cast<EncodeSet>(set)) != in;
      EXPECT_EQ(encoded, row.in_set[set] == '1') << "char 0x" << std::hex << int(row.c) << ", set " << set;
    }
  }
}

TEST(PercentEncode, BytesAsUpperCaseHex) {
  EXPECT_EQ(percent_encode("\xC3\xA9 \0z"s, EncodeSet::kC0Control), "%C3%A9 %00z");
  EXPECT_EQ(percent_encode("a b/c?d", EncodeSet::kComponent), "a%20b%2Fc%3Fd");
  EXPECT_EQ(percent_encode("", EncodeSet::kPath), "");
}

TEST(PercentDecode, OnlyWellFormedEscapes) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"%41%4a%4A", "AJJ"}, {"%zz%4", "%zz%4"},                         // not two hex digits: kept as is
      {"%%41", "%A"},       {"100%", "100%"},   {"%00%FF", "\0\xFF"s},  // bytes, not text: no UTF-8 fix-up
      {"a+b", "a+b"},                                                   // "+" is only special in form data
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(FormUrlencoded, Parse) {
  const struct {
    std::string in;
    FormPairs out;
  } cases[] = {
      {"a+b=%41&c", {{"a b", "A"}, {"c", ""}}},
      {"&&x=1&&y=2&", {{"x", "1"}, {"y", "2"}}},
      {"=v&n=", {{"", "v"}, {"n", ""}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"%2B=%20+", {{"+", "  "}}},
      {"q=%E2%82%AC&r=%E2%82", {{"q", "\xE2\x82\xAC"}, {"r", "\xEF\xBF\xBD"}}},  // truncated UTF-8 -> U+FFFD
      {"%FF\xFE=1", {{"\xEF\xBF\xBD\xEF\xBF\xBD", "1"}}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urlencoded_parse(c.in), c.out) << c.in;
}

TEST(FormUrlencoded, Serialize) {
  EXPECT_EQ(form_urlencoded_serialize({{"a b", "A&="}, {"\xC3\xA9", "*-._~"}, {"", ""}}),
            "a+b=A%26%3D&%C3%A9=*-._%7E&=");
  EXPECT_EQ(form_urlencoded_serialize({}), "");
  EXPECT_EQ(form_urlencoded_byte_serialize("q=c++ & go"), "q%3Dc%2B%2B+%26+go");
}

TEST(FormUrlencoded, ByteSerializeEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const std::string in(1, static_cast<char>(b));
    const bool kept = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' ||
                      b == '-' || b == '.' || b == '_';
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", b);
    const std::string want = b == ' ' ? "+" : kept ? in : hex;
    EXPECT_EQ(form_urlencoded_byte_serialize(in), want) << "byte " << b;
  }
}

TEST(FormUrlencoded, RoundTrips) {
  for (const std::string in : {"a+b=%41&c", "x=%26%3D%2B&y=%C3%A9+%E2%82%AC", "k=v&k=w", "%F0%9F%98%80=1"}) {
    const FormPairs pairs = form_urlencoded_parse(in);
    EXPECT_EQ(form_urlencoded_parse(form_urlencoded_serialize(pairs)), pairs) << in;
  }
  EXPECT_EQ(form_urlencoded_serialize(form_urlencoded_parse("a+b=%41&c")), "a+b=A&c=");
}

}  // namespace
}  // namespace tovren::url
