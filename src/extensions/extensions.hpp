// Unpacked Chrome extensions (Manifest V3 and V2) and the script bundles they inject.
#pragma once

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "digest/digest.hpp"

namespace tovren::extensions {

struct Mv3Extension {
  std::string id;  // "mv3_" + 16 hex digits of BLAKE3(folder_path)
  std::string name;
  std::string version;
  std::string description;
  std::uint32_t manifest_version = 3;
  std::string folder_path;
  std::vector<std::string> permissions;
  std::vector<std::string> match_patterns;
  std::string injected_js_bundle;
  bool enabled = true;

  // match_patterns reduced to host suffixes once at load time ("" where a pattern can never
  // match); `matches_all` when one of them matches every address.
  std::vector<std::string> host_suffixes;
  bool matches_all = false;
};

// {id, name, version, description, manifestVersion, folderPath, permissions, matchPatterns,
//  injectedJsBundle, enabled}
[[nodiscard]] Json to_json(const Mv3Extension& extension);

// Reads an extension from a folder or its manifest.json path, without registering it.
[[nodiscard]] Result<Mv3Extension> read_extension(std::string_view folder_path);

// Whether one content-script match pattern applies to `url`.
[[nodiscard]] bool pattern_matches(std::string_view pattern, std::string_view url);

// Lower-case hex BLAKE3 digest (32 bytes) of `bytes`.
using digest::blake3_hex;

struct RegistryTestAccess;

// The loaded extensions, in load order, guarded by one lock. If an operation fails while
// holding the lock, the registry from then on behaves as empty and unchangeable.
class Mv3ExtensionRegistry {
 public:
  // Reads the extension (outside the lock), then replaces any record with the same id and
  // appends the new one at the end.
  [[nodiscard]] Result<Mv3Extension> load(std::string_view folder_path);
  [[nodiscard]] std::vector<Mv3Extension> list() const;
  // True when at least one record was removed.
  bool remove(std::string_view extension_id);
  // The wrapped bundles of every extension whose patterns match `url`, in registry order;
  // empty when none applies.
  [[nodiscard]] std::string scripts_for_url(std::string_view url) const;

 private:
  friend struct RegistryTestAccess;

  // Holds the lock. An exception leaving the locked section marks the registry broken: its
  // list may be half-changed, so from then on it reads as empty and takes no changes.
  class Guard {
   public:
    explicit Guard(const Mv3ExtensionRegistry& r) : r_(r), lock_(r.mu_), exceptions_(std::uncaught_exceptions()) {}
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) r_.broken_ = true;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    [[nodiscard]] bool broken() const { return r_.broken_; }

   private:
    const Mv3ExtensionRegistry& r_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  mutable std::mutex mu_;
  mutable bool broken_ = false;  // guarded by mu_
  std::vector<Mv3Extension> records_;
};

// For the tab commands: the script text to inject for a tab about to load `url`.
[[nodiscard]] inline std::string scripts_for_url(const Mv3ExtensionRegistry& registry, std::string_view url) {
  return registry.scripts_for_url(url);
}

}  // namespace tovren::extensions
