// Reads a Chromium-family "Bookmarks" file and flattens it into a list of web bookmarks.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "migration/migration.hpp"
#include "text/text.hpp"

namespace tovren::migration {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Result<std::string> read_utf8_file(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return Error{std::strerror(errno)};
  std::string text;
  char buffer[64 * 1024];
  for (;;) {
    std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    text.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return Error{std::strerror(errno)};
  if (!tovren::text::is_valid_utf8(text)) return Error{"stream did not contain valid UTF-8"};
  return text;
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

  nlohmann::json document;
  try {
    document = nlohmann::json::parse(*text);
  } catch (const nlohmann::json::exception& e) {
    return Error{"JSON parse error: " + parse_error_description(e.what())};
  }
  return flatten_bookmarks(document, browser->name);
}

}  // namespace tovren::migration
