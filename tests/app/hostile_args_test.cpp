// Arguments a page could send to crash the process, fed to the real tovren-invoke: each is
// answered with the invalid-args text and the process goes on reading the next line.
#include <gtest/gtest.h>

#include <string>

#include "common/invoke_process.hpp"

namespace {

using tovren::testing::run_invoke;

TEST(HostileArgs, AnsweredAsInvalidArgsWithoutEndingTheProcess) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::string bounds_deep = std::string(100000, '{');
  auto [out, status] = run_invoke({
      // A number no double can carry, in a key the command does not even read.
      R"(tovren_predictive_search {"query":"x","n":1e400})",
      R"(resolve_doh_native {"domain":"example.com","provider":-1e999})",
      // Nesting deep enough to exhaust the stack while the arguments are copied.
      R"(tovren_ai_overview {"query":"x","results":)" + deep + "}",
      // Nesting inside an unread key, and an unterminated deep document.
      R"(check_network_shield_url {"url":"https://example.com/","x":)" + deep + "}",
      "check_network_shield_url " + bounds_deep,
      // The process is still there to answer.
      R"(check_network_shield_url {"url":"https://example.com/?utm_source=a"})",
  });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0],
            "error: invalid args `query` for command `tovren_predictive_search`: "
            "[json.exception.out_of_range.406] number overflow parsing '1e400'");
  EXPECT_EQ(out[1],
            "error: invalid args `domain` for command `resolve_doh_native`: "
            "[json.exception.out_of_range.406] number overflow parsing '-1e999'");
  EXPECT_EQ(out[2], "error: invalid args `query` for command `tovren_ai_overview`: recursion limit exceeded");
  EXPECT_EQ(out[3], "error: invalid args `url` for command `check_network_shield_url`: recursion limit exceeded");
  EXPECT_EQ(out[4], "error: invalid args `url` for command `check_network_shield_url`: recursion limit exceeded");
  EXPECT_EQ(
      out[5],
      R"({"cleanUrl":"https://example.com/","isBlocked":false,"matchedRule":null,"removedParams":["utm_source"]})");
}

}  // namespace
