// Release-manifest check and default-browser registration.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "digest/digest.hpp"
#include "search/search.hpp"

namespace tovren::os_integration {

using Json = nlohmann::ordered_json;

// The running program's version, compared as text with the one a manifest advertises.
inline constexpr std::string_view kCurrentVersion = "5.4.0";

// ---- Release manifest ----

struct UpdateManifestCheck {
  std::string current_version;
  std::string latest_version;
  bool update_available = false;
  std::string manifest_sha256;
  std::string manifest_blake3;
  std::string pq_algorithm;
  bool verified = false;

  [[nodiscard]] Json to_json() const;
};

// Lower-case hex digests of exactly these bytes.
using digest::blake3_hex;
using digest::sha256_hex;

// Fingerprints a manifest body and reads its version and signature fields.
// Fails with "Manifest JSON error: ..." when the bytes are not JSON.
[[nodiscard]] Result<UpdateManifestCheck> check_manifest(std::string_view body);

// Fetches `manifest_url` (with "DNT: 1", no time-out of its own) and checks it. `done` runs
// once, on the client's I/O thread. Fails with "Manifest fetch error: ...",
// "Manifest body error: ..." or "Manifest JSON error: ...".
void verify_ota_manifest(search::HttpClient& http, std::string manifest_url,
                         std::function<void(Result<UpdateManifestCheck>)> done);

// ---- Default-browser registration (freedesktop) ----

inline constexpr std::string_view kDesktopEntryName = "tovren-browser.desktop";

struct DefaultBrowserRegistration {
  bool registered = false;          // entry written and accepted as the http and https handler
  bool opened_os_settings = false;  // a default-applications settings tool was started
  std::string message;

  [[nodiscard]] Json to_json() const;
};

struct RegistrationTarget {
  // Folder the desktop entry goes into ($XDG_DATA_HOME/applications); nullopt when neither
  // XDG_DATA_HOME nor HOME says where that is.
  std::optional<std::string> applications_dir;
  // Path of the browser executable written into the entry's Exec line.
  std::string executable;

  // $XDG_DATA_HOME (else $HOME/.local/share) and /proc/self/exe of the running process.
  static RegistrationTarget for_this_process();
};

// The Exec value that starts `executable` with one URL: the path quoted and escaped by the
// Desktop Entry rules, then "%u".
[[nodiscard]] std::string desktop_exec_line(std::string_view executable);
// The whole desktop entry file for `executable`.
[[nodiscard]] std::string desktop_entry(std::string_view executable);

// Writes the desktop entry, makes it the http and https handler with xdg-mime, and opens the
// desktop's default-applications settings when such a tool is installed. Never fails: the
// record says what happened.
[[nodiscard]] DefaultBrowserRegistration register_default_browser(const RegistrationTarget& target);

}  // namespace tovren::os_integration
