// Answers a hostile server could send, fed to the real tovren-invoke: each is answered as the
// command answers any failed service, and the process goes on reading the next line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixture_server.hpp"

namespace {

using tovren::testing::Canned;
using tovren::testing::FixtureServer;

// Runs tovren-invoke with `args` and `lines` on its standard input; its output lines.
std::vector<std::string> run_invoke(const std::string& args, const std::vector<std::string>& lines) {
  const std::string input = ::testing::TempDir() + "hostile_answers_input.txt";
  {
    std::ofstream out(input, std::ios::binary);
    for (const auto& l : lines) out << l << '\n';
  }
  const std::string command = std::string("'") + TOVREN_INVOKE + "' " + args + " < '" + input + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> got;
  std::string line;
  for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      got.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  if (pipe != nullptr) pclose(pipe);
  return got;
}

TEST(HostileAnswers, AnsweredWithoutEndingTheProcess) {
  FixtureServer deep;  // the cloud overview 100,000 levels deep
  deep.serve("/api/ai-overview",
             {.body = R"({"overview":)" + std::string(100000, '[') + std::string(100000, ']') + "}"});
  FixtureServer endless;  // every service sending without end
  endless.serve("*", {.body = R"({"Answer":[)", .endless_body = true});

  const std::string services = "--service cloud=" + deep.origin() + " --service wikipedia-rest=" + deep.origin() +
                               " --service doh-cloudflare=" + endless.origin();
  auto out = run_invoke(
      services, {
                    R"(tovren_ai_overview {"query":"x","results":[]})",
                    R"(tovren_ai_overview {"query":"x","results":[],"cloudOrigin":")" + endless.origin() + R"("})",
                    R"(resolve_doh_native {"domain":"example.com"})",
                    R"(verify_ota_manifest_native {"manifestUrl":")" + endless.origin() + R"(/api/releases/manifest"})",
                    R"(check_network_shield_url {"url":"https://example.com/"})",
                });
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], "null");  // no overview, and the summary fallback found nothing
  EXPECT_EQ(out[1], "null");
  EXPECT_EQ(out[2], "error: Invalid DoH JSON: response body too large (over 65536 bytes)");
  EXPECT_EQ(out[3], "error: Manifest body error: response body too large (over 1048576 bytes)");
  EXPECT_EQ(out[4], R"({"cleanUrl":"https://example.com/","isBlocked":false,"matchedRule":null,"removedParams":[]})");
}

}  // namespace
