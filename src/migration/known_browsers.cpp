// The table of browsers we know how to import from, and where their profiles live.
#include <sys/stat.h>

#include <array>
#include <cstdlib>

#include "migration/migration.hpp"
#include "text/text.hpp"

namespace tovren::migration {
namespace {

enum class Base { LocalAppData, AppData, ConfigHome };

struct Row {
  std::string_view id;
  std::string_view name;
  Base base;
  std::string_view below;
};

// Windows profiles first, then the same browsers' Linux profiles. Import takes the first row
// of an id whose file exists, so a machine with both answers from the Windows one.
constexpr std::array kKnownBrowsers{
    Row{"chrome", "Google Chrome", Base::LocalAppData, "Google/Chrome/User Data/Default/Bookmarks"},
    Row{"edge", "Microsoft Edge", Base::LocalAppData, "Microsoft/Edge/User Data/Default/Bookmarks"},
    Row{"brave", "Brave Browser", Base::LocalAppData, "BraveSoftware/Brave-Browser/User Data/Default/Bookmarks"},
    Row{"vivaldi", "Vivaldi", Base::LocalAppData, "Vivaldi/User Data/Default/Bookmarks"},
    Row{"opera", "Opera", Base::AppData, "Opera Software/Opera Stable/Bookmarks"},
    Row{"chrome", "Google Chrome", Base::ConfigHome, "google-chrome/Default/Bookmarks"},
    Row{"chromium", "Chromium", Base::ConfigHome, "chromium/Default/Bookmarks"},
    Row{"edge", "Microsoft Edge", Base::ConfigHome, "microsoft-edge/Default/Bookmarks"},
    Row{"brave", "Brave Browser", Base::ConfigHome, "BraveSoftware/Brave-Browser/Default/Bookmarks"},
    Row{"vivaldi", "Vivaldi", Base::ConfigHome, "vivaldi/Default/Bookmarks"},
    // Opera keeps its default profile directly in its config folder, as on Windows.
    Row{"opera", "Opera", Base::ConfigHome, "opera/Bookmarks"},
};

std::optional<std::string> utf8_variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || !tovren::text::is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

// The platform's way of joining a folder and a relative path: one separator between them.
std::string join(const std::string& base, std::string_view below) {
  std::string out = base;
  if (!out.empty() && out.back() != '/') out += '/';
  out += below;
  return out;
}

}  // namespace

ProfileRoots ProfileRoots::from_environment() {
  ProfileRoots roots;
  roots.local_app_data = utf8_variable("LOCALAPPDATA");
  roots.app_data = utf8_variable("APPDATA");
  // XDG base directories: a relative or empty XDG_CONFIG_HOME is ignored.
  auto xdg = utf8_variable("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty() && xdg->front() == '/') {
    roots.config_home = std::move(xdg);
  } else if (auto home = utf8_variable("HOME"); home && !home->empty()) {
    roots.config_home = join(*home, ".config");
  }
  return roots;
}

Json KnownBrowser::to_json() const {
  Json j;
  j["id"] = id;
  j["name"] = name;
  j["bookmarksPath"] = bookmarks_path;
  return j;
}

std::vector<KnownBrowser> candidate_browsers(const ProfileRoots& roots) {
  std::vector<KnownBrowser> out;
  for (const Row& row : kKnownBrowsers) {
    const std::optional<std::string>& base = row.base == Base::LocalAppData ? roots.local_app_data
                                             : row.base == Base::AppData    ? roots.app_data
                                                                            : roots.config_home;
    if (!base) continue;
    out.push_back({std::string(row.id), std::string(row.name), join(*base, row.below)});
  }
  return out;
}

std::vector<KnownBrowser> detect_installed_browsers(const ProfileRoots& roots) {
  std::vector<KnownBrowser> out;
  for (KnownBrowser& b : candidate_browsers(roots)) {
    struct stat st {};
    if (::stat(b.bookmarks_path.c_str(), &st) == 0) out.push_back(std::move(b));
  }
  return out;
}

}  // namespace tovren::migration
