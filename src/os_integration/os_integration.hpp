// Release-manifest check and default-browser registration.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/result.hpp"
#include "digest/digest.hpp"
#include "net/net.hpp"

namespace tovren::os_integration {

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

// The whole exchange of a manifest check: a silent server answers "Manifest fetch error: ..."
// after this long instead of holding the check for ever.
inline constexpr std::chrono::milliseconds kManifestTimeout{30000};
// Largest manifest read; a longer body answers "Manifest body error: response body too large ...".
inline constexpr std::size_t kManifestBodyLimit = std::size_t{1} << 20;

// Fetches `manifest_url` (with "DNT: 1", bounded by `timeout`) and checks it. `done` runs
// once, on the client's I/O thread. Fails with "Manifest fetch error: ...",
// "Manifest body error: ..." or "Manifest JSON error: ...".
void verify_ota_manifest(net::HttpClient& http, std::string manifest_url,
                         std::function<void(Result<UpdateManifestCheck>)> done,
                         std::chrono::milliseconds timeout = kManifestTimeout);

// ---- Default-browser registration (freedesktop) ----

// The desktop entry's file name: the application id, as desktops match windows to entries by it.
inline constexpr std::string_view kDesktopEntryName = "org.tovren.Browser.desktop";
// The line that marks a per-user entry as written by the registration, so that an installed
// browser may remove it again: left in place it would hide the installed entry.
inline constexpr std::string_view kPerUserMarker = "X-Tovren-Per-User=true";

struct DefaultBrowserRegistration {
  bool registered = false;          // an entry is in place and accepted as the http and https handler
  bool opened_os_settings = false;  // a default-applications settings tool was started
  std::string message;

  [[nodiscard]] Json to_json() const;
};

struct RegistrationTarget {
  // Folder the per-user desktop entry goes into ($XDG_DATA_HOME/applications); nullopt when
  // neither XDG_DATA_HOME nor HOME says where that is.
  std::optional<std::string> applications_dir;
  // Path of the browser executable written into a per-user entry's Exec lines.
  std::string executable;
  // The desktop entry installed beside the executable (<prefix>/share/applications), when the
  // program runs from an installed prefix whose entries the desktop reads. Registration then
  // uses it and writes no per-user entry.
  std::optional<std::string> installed_entry;

  // $XDG_DATA_HOME (else $HOME/.local/share), /proc/self/exe and $XDG_DATA_DIRS of the
  // running process.
  static RegistrationTarget for_this_process();
};

// The installed desktop entry for `executable`: <prefix>/share/applications/<entry> when the
// executable is <prefix>/bin/<name>, that entry is a file, and <prefix>/share is one of
// `xdg_data_dirs` (colon-separated; unset or empty means "/usr/local/share:/usr/share").
[[nodiscard]] std::optional<std::string> installed_entry_for(std::string_view executable,
                                                             std::optional<std::string_view> xdg_data_dirs);

// The Exec value that starts `executable` with the addresses it is handed: the path quoted and
// escaped by the Desktop Entry rules, then "%U".
[[nodiscard]] std::string desktop_exec_line(std::string_view executable);
// The per-user desktop entry for `executable`: the installed entry with every Exec line
// starting that path instead of the program found on PATH, and the per-user marker.
[[nodiscard]] std::string desktop_entry(std::string_view executable);

// Makes the browser the http and https handler with xdg-mime and opens the desktop's
// default-applications settings when such a tool is installed. An installed browser registers
// its installed entry (removing a per-user entry an earlier registration left); otherwise the
// per-user entry is written first. Never fails: the record says what happened.
[[nodiscard]] DefaultBrowserRegistration register_default_browser(const RegistrationTarget& target);

}  // namespace tovren::os_integration
