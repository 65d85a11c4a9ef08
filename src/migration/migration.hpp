// Browser detection and bookmark import from other Chromium-family browsers installed for
// the current user. Only reads: the other browser's files are never written, nothing is kept.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace tovren::migration {

// At most this many bookmarks come out of one import.
inline constexpr std::size_t kMaxImportedBookmarks = 500;

// The folders the profile paths hang off. Windows rows hang off LOCALAPPDATA and APPDATA;
// Linux rows off the XDG config folder.
struct ProfileRoots {
  std::optional<std::string> local_app_data;  // LOCALAPPDATA, when set and valid UTF-8
  std::optional<std::string> app_data;        // APPDATA, when set and valid UTF-8
  std::optional<std::string> config_home;     // $XDG_CONFIG_HOME, else $HOME/.config

  // Reads the folder variables of the running process.
  static ProfileRoots from_environment();
};

// One browser whose bookmark file may exist.
struct KnownBrowser {
  std::string id;
  std::string name;
  std::string bookmarks_path;

  [[nodiscard]] Json to_json() const;
};

struct ImportedBookmark {
  std::string title;
  std::string url;
  std::string folder;
  std::string source_browser;

  [[nodiscard]] Json to_json() const;
};

// Every row of the known-browser table whose base folder is known, in table order, whether
// or not its file exists.
[[nodiscard]] std::vector<KnownBrowser> candidate_browsers(const ProfileRoots& roots);

// The candidates whose bookmark path exists (file or folder).
[[nodiscard]] std::vector<KnownBrowser> detect_installed_browsers(const ProfileRoots& roots);

// Reads the bookmark file of the first candidate with this id (exact) whose file exists.
// Errors: "Profile for '<id>' not found on this machine", "Read error: ...",
// "JSON parse error: ...".
[[nodiscard]] Result<std::vector<ImportedBookmark>> import_browser_bookmarks(const ProfileRoots& roots,
                                                                             std::string_view browser_id);

// Flattens a parsed bookmark document: the members of "roots" by ascending name, each walked
// depth-first, web URLs only, at most kMaxImportedBookmarks.
[[nodiscard]] std::vector<ImportedBookmark> flatten_bookmarks(const nlohmann::json& document,
                                                              std::string_view source_browser);

}  // namespace tovren::migration
