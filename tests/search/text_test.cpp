#include <gtest/gtest.h>

#include "search/search.hpp"

namespace tovren::search {
namespace {

TEST(EncodeQuery, TrimsUnicodeWhiteSpaceAndFormEncodes) {
  struct Case {
    const char* input;
    const char* trimmed;
    const char* encoded;
  } cases[] = {
      {"  caf\xC3\xA9 au lait\t\n", "caf\xC3\xA9 au lait", "caf%C3%A9+au+lait"},
      {"a/b?c", "a/b?c", "a%2Fb%3Fc"},
      {"*-._~", "*-._~", "*-._%7E"},            // only the four marks pass unchanged
      {"a+b&c=d", "a+b&c=d", "a%2Bb%26c%3Dd"},  // nothing can end the query value early
      {"\xE3\x80\x80x\xC2\xA0", "x", "x"},      // ideographic space and no-break space trimmed
      {" \t\r\n ", "", ""},
  };
  for (const auto& c : cases) {
    EncodedQuery q = encode_query(c.input);
    EXPECT_EQ(q.trimmed, c.trimmed) << c.input;
    EXPECT_EQ(q.encoded, c.encoded) << c.input;
  }
  EXPECT_TRUE(encode_query("\xE2\x80\x83").empty());
}

}  // namespace
}  // namespace tovren::search
