/*
 * Tests the update-manifest checker against fixed digest vectors, the external b3sum tool and a
 * loopback fixture server. check_manifest gets raw bodies. It must report the parsed version, the
 * update flag, the algorithm, whether a signature is present, and digests of the exact bytes.
 * verify_ota_manifest is driven through the verify helper, which turns its callback into a
 * blocking call. Failures are told apart only by their message prefix: JSON error, body error or
 * fetch error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "common/resident_set.hpp"
#include "fixture_server.hpp"
#include "os_integration/os_integration.hpp"

using namespace tovren::os_integration;
using tovren::Result;
using tovren::testing::closed_port;
using tovren::testing::FixtureResponse;
using tovren::testing::FixtureServer;

namespace {

// The digest b3sum (an independent BLAKE3 implementation) prints for these bytes.
std::string b3sum(const std::string& bytes) {
  // mkstemp rewrites the trailing X characters in place, so the array must be writable and the
  // real name is read back from it afterwards.
  char path[] = "/tmp/tovren-b3-XXXXXX";
  int fd = mkstemp(path);
  std::ofstream(path, std::ios::binary) << bytes;
  close(fd);
  std::string out;
  // With --no-names b3sum prints only the hex digest. If popen fails, out stays empty and the
  // comparison against it fails.
  if (FILE* p = popen(("b3sum --no-names " + std::string(path)).c_str(), "r")) {
    char buf[128];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  std::filesystem::remove(path);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The promise is captured by reference, which holds because f.get() does not return until the
// callback has set it. timeout is passed through unchanged and defaults to kManifestTimeout.
Result<UpdateManifestCheck> verify(tovren::net::HttpClient& http, const std::string& url,
                                   std::chrono::milliseconds timeout = kManifestTimeout) {
  std::promise<Result<UpdateManifestCheck>> p;
  auto f = p.get_future();
  verify_ota_manifest(
      http, url, [&p](Result<UpdateManifestCheck> r) { p.set_value(std::move(r)); }, timeout);
  return f.get();
}

}  // namespace

TEST(ManifestDigests, KnownVectorsAndIndependentOracle) {
  // FIPS 180-2 test vectors.
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  // 300,000 bytes span many 1024-byte BLAKE3 chunks, so multi-chunk hashing is compared against
  // b3sum and not just a single block. The bytes cycle through 0..250 so they differ across chunk
  // boundaries.
  std::string large(300'000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i % 251);
  for (const std::string& bytes : {std::string("{\"version\":\"5.4.0\"}"), large})
    EXPECT_EQ(blake3_hex(bytes), b3sum(bytes)) << bytes.size() << " bytes";
}

TEST(CheckManifest, FieldsAndDefaults) {
  // Each case gives a body and the expected latest version, update flag, algorithm and verified
  // flag. current_version is expected to be 5.4.0 in every case.
  struct Case {
    const char* why;
    std::string body;
    const char* latest;
    bool update;
    const char* algorithm;
    bool verified;
  } cases[] = {
      {"same version", R"({"version":"5.4.0"})", "5.4.0", false, "FIPS-204-ML-DSA-87", false},
      {"newer", R"({"version":"5.10.0"})", "5.10.0", true, "FIPS-204-ML-DSA-87", false},
      {"older is still different text", R"({"version":"5.3.9"})", "5.3.9", true, "FIPS-204-ML-DSA-87", false},
      {"trailing blank is different text", R"({"version":"5.4.0 "})", "5.4.0 ", true, "FIPS-204-ML-DSA-87", false},
      {"no version", R"({"signatureAlgorithm":"ML-DSA-65"})", "3.1.0", true, "ML-DSA-65", false},
      {"mistyped members take defaults", R"({"version":540,"signatureAlgorithm":null,"mlDsa87SignaturePreview":7})",
       "3.1.0", true, "FIPS-204-ML-DSA-87", false},
      {"empty signature is no signature", R"({"version":"5.4.0","mlDsa87SignaturePreview":""})", "5.4.0", false,
       "FIPS-204-ML-DSA-87", false},
      {"any signature text counts", R"({"version":"5.4.0","mlDsa87SignaturePreview":"AAEC"})", "5.4.0", false,
       "FIPS-204-ML-DSA-87", true},
      {"top level not an object", R"(["5.4.0"])", "3.1.0", true, "FIPS-204-ML-DSA-87", false},
      {"top level a string", R"("5.4.0")", "3.1.0", true, "FIPS-204-ML-DSA-87", false},
  };
  // The cases encode the rules. update_available follows any textual difference from 5.4.0, so
  // 5.3.9 and a trailing blank both count. A missing or non-string version falls back to 3.1.0,
  // and a missing or non-string algorithm falls back to FIPS-204-ML-DSA-87. verified needs a
  // non-empty string signature.
  for (const Case& c : cases) {
    auto r = check_manifest(c.body);
    ASSERT_TRUE(r) << c.why << ": " << r.error();
    EXPECT_EQ(r->current_version, "5.4.0") << c.why;
    EXPECT_EQ(r->latest_version, c.latest) << c.why;
    EXPECT_EQ(r->update_available, c.update) << c.why;
    EXPECT_EQ(r->pq_algorithm, c.algorithm) << c.why;
    EXPECT_EQ(r->verified, c.verified) << c.why;
    // The digest covers the body bytes as given, so it is expected even when every field fell back
    // to a default.
    EXPECT_EQ(r->manifest_sha256, sha256_hex(c.body)) << c.why;
  }
}

TEST(CheckManifest, DigestsFollowEveryByte) {
  auto compact = check_manifest(R"({"version":"5.4.0"})");
  auto spaced = check_manifest(R"({"version": "5.4.0"})");
  ASSERT_TRUE(compact && spaced);
  EXPECT_EQ(compact->latest_version, spaced->latest_version);
  // Whitespace alone changes both digests while the parsed version stays equal, so digests are
  // taken over the raw bytes, not over a re-serialized form.
  EXPECT_NE(compact->manifest_sha256, spaced->manifest_sha256);
  EXPECT_NE(compact->manifest_blake3, spaced->manifest_blake3);
  // to_json uses camelCase keys in this fixed order, and dump must match byte for byte, with b3sum
  // as the oracle for the BLAKE3 value.
  EXPECT_EQ(
      compact->to_json().dump(),
      std::string(R"({"currentVersion":"5.4.0","latestVersion":"5.4.0","updateAvailable":false,"manifestSha256":")") +
          sha256_hex(R"({"version":"5.4.0"})") + R"(","manifestBlake3":")" + b3sum(R"({"version":"5.4.0"})") +
          R"(","pqAlgorithm":"FIPS-204-ML-DSA-87","verified":false})");
}

TEST(CheckManifest, NotJsonIsAnError) {
  // Syntactically balanced but nested 100,000 deep. It is expected to come back as an error
  // result, so the parser must refuse the depth instead of recursing through it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The bodies are an HTML error page, an empty body, a truncated object, and a string holding a
  // lone 0xE9 byte that is not valid UTF-8.
  for (std::string body : {std::string("<html><body>502 Bad Gateway</body></html>"), std::string(),
                           std::string("{\"version\":"), std::string("{\"v\":\"caf\xe9\"}"), deep}) {
    auto r = check_manifest(body);
    ASSERT_FALSE(r) << body;
    EXPECT_TRUE(r.error().starts_with("Manifest JSON error: ")) << r.error();
    // The message must carry some detail after the prefix, not the prefix alone.
    EXPECT_GT(r.error().size(), std::string("Manifest JSON error: ").size());
  }
}

TEST(VerifyOtaManifest, OverLoopback) {
  FixtureServer server;
  auto http = std::move(tovren::net::HttpClient::create({})).value();
  // Pretty-printed with newlines, so both digests must be of this exact text.
  const std::string body = "{\n  \"version\": \"5.5.0\",\n  \"mlDsa87SignaturePreview\": \"c2ln\"\n}\n";
  server.route("/api/releases/manifest", {.body = body, .content_type = "application/json"});
  server.route("/error", {.status = 503, .body = "<html>Service Unavailable</html>"});
  server.route("/error-json", {.status = 500, .body = R"({"version":"5.4.0"})"});
  server.route("/cut", {.body = body, .delivery = FixtureResponse::Delivery::CutMidBody});

  auto ok = verify(*http, server.origin() + "/api/releases/manifest");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->latest_version, "5.5.0");
  EXPECT_TRUE(ok->update_available);
  // verified is true because the signature member is a non-empty string; its content is not
  // checked.
  EXPECT_TRUE(ok->verified);
  EXPECT_EQ(ok->manifest_sha256, sha256_hex(body));
  EXPECT_EQ(ok->manifest_blake3, b3sum(body));
  // The fixture server lower-cases header names when recording. The request must carry DNT set to
  // 1 and no cookie header.
  EXPECT_EQ(server.requests().back().get("dnt"), "1");
  EXPECT_FALSE(server.requests().back().has("cookie"));

  // The status is not looked at: only whether the body is JSON.
  auto html = verify(*http, server.origin() + "/error");
  ASSERT_FALSE(html);
  EXPECT_TRUE(html.error().starts_with("Manifest JSON error: ")) << html.error();
  auto json_error = verify(*http, server.origin() + "/error-json");
  ASSERT_TRUE(json_error) << json_error.error();
  // A 500 status with a valid JSON body still succeeds. It reports no update because the version
  // equals 5.4.0.
  EXPECT_FALSE(json_error->update_available);

  // The server closes the connection after half of the promised length, which is reported as a
  // body error rather than a JSON error.
  auto cut = verify(*http, server.origin() + "/cut");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("Manifest body error: ")) << cut.error();

  // A refused connection, an unsupported scheme and an empty URL all fail before any body arrives,
  // so each carries the fetch-error prefix.
  for (const std::string& url : {std::string("http://127.0.0.1:") + std::to_string(closed_port()) + "/m",
                                 std::string("file:///etc/passwd"), std::string("")}) {
    auto failed = verify(*http, url);
    ASSERT_FALSE(failed) << url;
    EXPECT_TRUE(failed.error().starts_with("Manifest fetch error: ")) << failed.error();
    EXPECT_GT(failed.error().size(), std::string("Manifest fetch error: ").size());
  }
}

// A manifest server that never answers, or answers without end, costs the check a bounded
// wait and a bounded amount of memory (the time-out is shortened here).
TEST(VerifyOtaManifest, SilentAndEndlessServersAreBounded) {
  FixtureServer server;
  server.route("/silent", {.body = "{}", .delivery = FixtureResponse::Delivery::StallBeforeHeaders});
  server.route("/endless", {.body = R"({"version":"5.4.0"})", .delivery = FixtureResponse::Delivery::Endless});
  auto http = std::move(tovren::net::HttpClient::create({})).value();

  // 300 ms against a route that sends no headers until the server shuts down; it ends as a fetch
  // error.
  auto silent = verify(*http, server.origin() + "/silent", std::chrono::milliseconds(300));
  ASSERT_FALSE(silent);
  EXPECT_TRUE(silent.error().starts_with("Manifest fetch error: ")) << silent.error();

  tovren::testing::ResidentSetWatch memory;
  auto endless = verify(*http, server.origin() + "/endless");
  // The server offers 256 MiB, while resident growth must stay under 64 MiB. The expected message
  // shows the body cap is 1,048,576 bytes.
  EXPECT_LT(memory.peak_growth(), std::size_t{64} << 20);
  ASSERT_FALSE(endless);
  EXPECT_EQ(endless.error(), "Manifest body error: response body too large (over 1048576 bytes)");
}
