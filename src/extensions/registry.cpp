// The in-memory registry of loaded extensions and the bundles it injects into tabs.
#include <algorithm>

#include "extensions/extensions.hpp"
#include "extensions/patterns.hpp"

namespace tovren::extensions {

Result<Mv3Extension> Mv3ExtensionRegistry::load(std::string_view folder_path) {
  // Files are read before the lock is taken; only the swap-in happens under it.
  Mv3Extension ext = TOVREN_TRY(read_extension(folder_path));
  Guard guard(*this);
  if (guard.broken()) return ext;
  std::erase_if(records_, [&](const Mv3Extension& r) { return r.id == ext.id; });
  records_.push_back(ext);
  return ext;
}

std::vector<Mv3Extension> Mv3ExtensionRegistry::list() const {
  Guard guard(*this);
  if (guard.broken()) return {};
  return records_;
}

bool Mv3ExtensionRegistry::remove(std::string_view extension_id) {
  Guard guard(*this);
  if (guard.broken()) return false;
  return std::erase_if(records_, [&](const Mv3Extension& r) { return r.id == extension_id; }) > 0;
}

std::string Mv3ExtensionRegistry::scripts_for_url(std::string_view url) const {
  Guard guard(*this);
  std::string out;
  if (guard.broken()) return out;
  // The address is parsed at most once, and only if some extension needs its host.
  std::optional<std::optional<std::string>> host;
  for (const Mv3Extension& ext : records_) {
    if (!ext.enabled || ext.injected_js_bundle.empty()) continue;
    bool applies = ext.matches_all;
    if (!applies && !ext.host_suffixes.empty()) {
      if (!host) host = detail::url_host(url);
      if (*host) {
        applies = std::any_of(ext.host_suffixes.begin(), ext.host_suffixes.end(),
                              [&](const std::string& suffix) { return detail::host_in(**host, suffix); });
      }
    }
    if (!applies) continue;
    out += "\n/* === Chrome MV3 Extension: ";
    out += ext.name;
    out += " v";
    out += ext.version;
    out += " === */\n(function(){ try {\n";
    out += ext.injected_js_bundle;
    out += "\n} catch(err) { console.warn('MV3 ext error:', err); } })();\n";
  }
  return out;
}

Json to_json(const Mv3Extension& e) {
  Json j;
  j["id"] = e.id;
  j["name"] = e.name;
  j["version"] = e.version;
  j["description"] = e.description;
  j["manifestVersion"] = e.manifest_version;
  j["folderPath"] = e.folder_path;
  j["permissions"] = e.permissions;
  j["matchPatterns"] = e.match_patterns;
  j["injectedJsBundle"] = e.injected_js_bundle;
  j["enabled"] = e.enabled;
  return j;
}

}  // namespace tovren::extensions
