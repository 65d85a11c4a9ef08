// Reads a Chromium-family "Bookmarks" file and flattens it into a list of web bookmarks.
#include <optional>
#include <string>

#include "common/file.hpp"
#include "migration/migration.hpp"
#include "text/text.hpp"

namespace tovren::migration {
namespace {

// Largest bookmark file read; real ones with tens of thousands of bookmarks are a few MB.
constexpr std::size_t kBookmarksFileLimit = std::size_t{64} << 20;

// The whole regular file as UTF-8 text, or why it cannot be read. A FIFO or a device in the
// file's place neither blocks nor fills memory.
Result<std::string> read_utf8_file(const std::string& path) {
  auto text = file::read_regular(path, kBookmarksFileLimit);
  if (!text) return Error{text.error()};
  if (!tovren::text::is_valid_utf8(*text)) return Error{"stream did not contain valid UTF-8"};
  return std::move(text).value();
}

// nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the
// readable part.
std::string parse_error_description(const char* what) {
  std::string_view s = what;
  if (!s.empty() && s.front() == '[') {
    if (auto close = s.find("] "); close != std::string_view::npos) s.remove_prefix(close + 2);
  }
  return std::string(s);
}

bool is_web_url(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

std::string_view string_member(const nlohmann::json& node, const char* key) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

Json ImportedBookmark::to_json() const {
  Json j;
  j["title"] = title;
  j["url"] = url;
  j["folder"] = folder;
  j["sourceBrowser"] = source_browser;
  return j;
}

std::vector<ImportedBookmark> flatten_bookmarks(const nlohmann::json& document, std::string_view source_browser) {
  std::vector<ImportedBookmark> out;
  if (!document.is_object()) return out;
  auto roots = document.find("roots");
  if (roots == document.end() || !roots->is_object()) return out;

  // Depth-first, children in array order. An explicit stack keeps a hostile, deeply nested
  // file from exhausting the thread's stack.
  struct Pending {
    const nlohmann::json* node;
    std::string_view folder;
  };
  std::vector<Pending> stack;
  // nlohmann::json keeps object members in ascending byte order of their names.
  for (auto it = roots->rbegin(); it != roots->rend(); ++it) stack.push_back({&*it, it.key()});

  while (!stack.empty() && out.size() < kMaxImportedBookmarks) {
    Pending p = stack.back();
    stack.pop_back();
    const nlohmann::json& node = *p.node;
    if (!node.is_object()) continue;
    if (string_member(node, "type") == "url") {
      std::string_view url = tovren::text::trim_unicode_space(string_member(node, "url"));
      if (!is_web_url(url)) continue;
      std::string_view name = tovren::text::trim_unicode_space(string_member(node, "name"));
      out.push_back({std::string(name.empty() ? url : name), std::string(url), std::string(p.folder),
                     std::string(source_browser)});
      continue;
    }
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) continue;
    auto name = node.find("name");
    std::string_view folder =
        name != node.end() && name->is_string() ? std::string_view(name->get_ref<const std::string&>()) : p.folder;
    for (auto it = children->rbegin(); it != children->rend(); ++it) stack.push_back({&*it, folder});
  }
  return out;
}

Result<std::vector<ImportedBookmark>> import_browser_bookmarks(const ProfileRoots& roots, std::string_view browser_id) {
  std::optional<KnownBrowser> browser;
  for (KnownBrowser& b : detect_installed_browsers(roots)) {
    if (b.id == browser_id) {
      browser = std::move(b);
      break;
    }
  }
  if (!browser) return Error{"Profile for '" + std::string(browser_id) + "' not found on this machine"};

  auto text = read_utf8_file(browser->bookmarks_path);
  if (!text) return Error{"Read error: " + text.error()};

  auto document = json::parse_or_error<nlohmann::json>(*text);
  if (!document) return Error{"JSON parse error: " + parse_error_description(document.error().c_str())};
  return flatten_bookmarks(*document, browser->name);
}

}  // namespace tovren::migration
