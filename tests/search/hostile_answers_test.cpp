// Answers a hostile server could send, fed to the real tovren-invoke: each is answered as the
// command answers any failed service, and the process goes on reading the next line.
#include <gtest/gtest.h>

#include <string>

#include "common/invoke_process.hpp"
#include "fixture_server.hpp"

namespace {

using tovren::testing::Canned;
using tovren::testing::FixtureServer;
using tovren::testing::run_invoke;

TEST(HostileAnswers, AnsweredWithoutEndingTheProcess) {
  FixtureServer deep;  // the cloud overview 100,000 levels deep
  deep.serve("/api/ai-overview",
             {.body = R"({"overview":)" + std::string(100000, '[') + std::string(100000, ']') + "}"});
  FixtureServer endless;  // every service sending without end
  endless.serve("*", {.body = R"({"Answer":[)", .endless_body = true});

  const std::string services = "--service cloud=" + deep.origin() + " --service wikipedia-rest=" + deep.origin() +
                               " --service doh-cloudflare=" + endless.origin();
  const auto out =
      run_invoke(
          {
              R"(tovren_ai_overview {"query":"x","results":[]})",
              R"(tovren_ai_overview {"query":"x","results":[],"cloudOrigin":")" + endless.origin() + R"("})",
              R"(resolve_doh_native {"domain":"example.com"})",
              R"(verify_ota_manifest_native {"manifestUrl":")" + endless.origin() + R"(/api/releases/manifest"})",
              R"(check_network_shield_url {"url":"https://example.com/"})",
          },
          services)
          .first;
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "null");  // no overview, and the summary fallback found nothing
  EXPECT_EQ(out[1], "null");
  EXPECT_EQ(out[2], "error: Invalid DoH JSON: response body too large (over 65536 bytes)");
  EXPECT_EQ(out[3], "error: Manifest body error: response body too large (over 1048576 bytes)");
  EXPECT_EQ(out[4], R"({"cleanUrl":"https://example.com/","isBlocked":false,"matchedRule":null,"removedParams":[]})");
}

}  // namespace
