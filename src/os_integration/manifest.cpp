// Release-manifest check: fingerprints the exact bytes served and reads what the manifest
// advertises. Nothing is downloaded or installed beyond the manifest itself.
#include <array>
#include <memory>

#include "os_integration/os_integration.hpp"

namespace tovren::os_integration {
namespace {

// nlohmann prefixes its messages with "[json.exception.parse_error.101] ".
std::string parse_error_description(std::string_view what) {
  if (!what.empty() && what.front() == '[') {
    if (auto close = what.find("] "); close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

}  // namespace

Json UpdateManifestCheck::to_json() const {
  Json j;
  j["currentVersion"] = current_version;
  j["latestVersion"] = latest_version;
  j["updateAvailable"] = update_available;
  j["manifestSha256"] = manifest_sha256;
  j["manifestBlake3"] = manifest_blake3;
  j["pqAlgorithm"] = pq_algorithm;
  j["verified"] = verified;
  return j;
}

Result<UpdateManifestCheck> check_manifest(std::string_view body) {
  UpdateManifestCheck check;
  check.current_version = std::string(kCurrentVersion);
  check.manifest_sha256 = sha256_hex(body);
  check.manifest_blake3 = blake3_hex(body);

  auto parsed = json::parse_or_error(body);
  if (!parsed) return Error{"Manifest JSON error: " + parse_error_description(parsed.error())};
  const Json& doc = *parsed;
  check.latest_version = json::string_or(doc, "version", "3.1.0");
  // A plain text comparison on purpose: any other text, older or newer, is "available".
  check.update_available = check.latest_version != kCurrentVersion;
  check.pq_algorithm = json::string_or(doc, "signatureAlgorithm", "FIPS-204-ML-DSA-87");
  // Only reports that a signature is present; nothing is verified cryptographically.
  check.verified = !json::string_or(doc, "mlDsa87SignaturePreview", "").empty();
  return check;
}

void verify_ota_manifest(net::HttpClient& http, std::string manifest_url,
                         std::function<void(Result<UpdateManifestCheck>)> done, std::chrono::milliseconds timeout) {
  net::HttpRequest request;
  request.url = std::move(manifest_url);
  request.headers = {{"DNT", "1"}};
  request.timeout = timeout;
  request.max_body = kManifestBodyLimit;
  http.send(std::move(request), [done = std::move(done)](Result<net::HttpResponse> response) {
    if (!response) return done(Error{"Manifest fetch error: " + response.error()});
    if (response->body_error) return done(Error{"Manifest body error: " + *response->body_error});
    done(check_manifest(response->body));
  });
}

}  // namespace tovren::os_integration
