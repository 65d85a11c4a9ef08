// Reading an unpacked extension: its manifest and the content-script files it names.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/file.hpp"
#include "extensions/extensions.hpp"
#include "extensions/patterns.hpp"
#include "text/text.hpp"

namespace tovren::extensions {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kCssBefore = "\n(function(){ var st = document.createElement('style'); st.textContent = ";
constexpr std::string_view kCssAfter = "; (document.head || document.documentElement).appendChild(st); })();\n";

// Largest files read: a manifest, one content-script file, and all the code one extension
// injects into every matching page together.
constexpr std::size_t kManifestLimit = std::size_t{1} << 20;
constexpr std::size_t kContentFileLimit = std::size_t{4} << 20;
constexpr std::size_t kBundleLimit = std::size_t{16} << 20;

// The whole regular file as UTF-8 text, or why it cannot be read.
Result<std::string> read_text_file(const fs::path& path, std::size_t max_bytes) {
  auto bytes = file::read_regular(path.native(), max_bytes);
  if (!bytes) return Error{bytes.error()};
  if (!text::is_valid_utf8(*bytes)) return Error{"stream did not contain valid UTF-8"};
  return std::move(bytes).value();
}

// Reads a content-script file named relative to the extension folder. Paths that lead out of
// the folder (absolute, "..", or a link pointing elsewhere) are treated like unreadable files,
// so a manifest cannot pull arbitrary files of the user into web pages.
std::optional<std::string> read_content_file(const fs::path& folder, const std::string& relative) {
  // A FIFO, a device or a file past the cap reads as unreadable (checked when it is opened).
  fs::path rel(relative);
  if (rel.empty() || rel.has_root_path()) return std::nullopt;
  std::error_code ec;
  const fs::path base = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path target = fs::canonical(folder / rel, ec);
  if (ec) return std::nullopt;
  auto [b, t] = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
  if (b != base.end() || t == target.end()) return std::nullopt;
  auto text = read_text_file(target, kContentFileLimit);
  if (!text) return std::nullopt;
  return std::move(text).value();
}

// The string elements of an array member, in order; anything else gives none.
std::vector<std::string> strings_of(const Json& object, const char* key) {
  std::vector<std::string> out;
  if (!object.is_object()) return out;
  auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return out;
  for (const Json& v : *it) {
    if (v.is_string()) out.push_back(v.get<std::string>());
  }
  return out;
}

std::uint64_t manifest_version_of(const Json& manifest) {
  // Floats such as 3.0, strings and negative numbers count as none.
  return json::unsigned_at(manifest, "manifest_version").value_or(0);
}

}  // namespace

Result<Mv3Extension> read_extension(std::string_view folder_path) {
  // 1. A path naming a regular file is the manifest itself; anything else is its folder.
  const fs::path given(std::string(text::trim_unicode_space(folder_path)));
  std::error_code ec;
  const fs::path manifest_path = fs::is_regular_file(given, ec) ? given : given / "manifest.json";

  // 2. The extension folder holds the manifest.
  if (!manifest_path.has_parent_path()) return Error{"Invalid extension directory"};
  const fs::path folder = manifest_path.parent_path();

  // 3.-4. Read and parse the manifest.
  auto text = read_text_file(manifest_path, kManifestLimit);
  if (!text) return Error{"Could not read manifest.json at " + manifest_path.string() + ": " + text.error()};
  auto parsed = json::parse_or_error(*text);
  if (!parsed) return Error{"Invalid manifest.json syntax: " + parsed.error()};
  const Json& manifest = *parsed;

  // 5. Only Chrome manifest versions 2 and 3, written as integers.
  const std::uint64_t version = manifest_version_of(manifest);
  if (version != 2 && version != 3) {
    return Error{"Unsupported manifest_version " + std::to_string(version) + " (expected Chrome MV3)."};
  }

  // 6. Descriptive fields, with defaults for anything missing or not a string.
  Mv3Extension ext;
  ext.name = json::string_or(manifest, "name", "Unpacked Chrome Extension");
  ext.version = json::string_or(manifest, "version", "1.0.0");
  ext.description = json::string_or(manifest, "description", "Loaded local unpacked Chrome extension.");
  ext.manifest_version = static_cast<std::uint32_t>(version);
  ext.permissions = strings_of(manifest, "permissions");

  // 7. Content scripts: patterns, then each script's CSS snippets before its JavaScript.
  if (auto it = manifest.find("content_scripts"); it != manifest.end() && it->is_array()) {
    for (const Json& script : *it) {
      for (std::string& pattern : strings_of(script, "matches")) ext.match_patterns.push_back(std::move(pattern));
      // A file whose code would take the bundle past its cap is left out like an unreadable one.
      for (const std::string& css_path : strings_of(script, "css")) {
        auto css = read_content_file(folder, css_path);
        if (!css) continue;
        std::string literal = Json(*css).dump(-1, ' ', false, Json::error_handler_t::replace);
        if (ext.injected_js_bundle.size() + kCssBefore.size() + literal.size() + kCssAfter.size() > kBundleLimit)
          continue;
        ext.injected_js_bundle += kCssBefore;
        ext.injected_js_bundle += literal;
        ext.injected_js_bundle += kCssAfter;
      }
      for (const std::string& js_path : strings_of(script, "js")) {
        auto js = read_content_file(folder, js_path);
        if (!js || ext.injected_js_bundle.size() + js->size() + 2 > kBundleLimit) continue;
        ext.injected_js_bundle += '\n';
        ext.injected_js_bundle += *js;
        ext.injected_js_bundle += '\n';
      }
    }
  }

  // 8. Identity comes from the folder's path text.
  ext.folder_path = text::to_utf8_lossy(folder.native());
  ext.id = "mv3_" + blake3_hex(ext.folder_path).substr(0, 16);
  ext.enabled = true;
  prepare_patterns(ext);
  return ext;
}

}  // namespace tovren::extensions
