// The browser's own user interface, compiled into the executable: a read-only
// perfect-hash table from absolute path ("/browser.html") to the file's brotli stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tovren::assets {

struct Entry {
  std::string_view key;
  const unsigned char* value;  // brotli stream
  std::size_t value_size;
  std::size_t raw_size;  // size once decompressed
};

// A served file.
struct Asset {
  std::string key;  // the table key it was found under
  std::string bytes;
  std::string content_type;
};

// Hash of a key under a seed; the generator and the lookup must agree on it.
std::uint64_t key_hash(std::string_view key, std::uint64_t seed);

class AssetTable {
 public:
  // `displacements` has one seed per first-level bucket; `slots` maps every hash slot to
  // an index into `entries` (or -1).
  AssetTable(std::span<const Entry> entries, std::span<const std::uint32_t> displacements,
             std::span<const std::int32_t> slots)
      : entries_(entries), displacements_(displacements), slots_(slots) {}

  // The entry stored under exactly `key`.
  [[nodiscard]] const Entry* find(std::string_view key) const;
  // Resolves a request path the way the asset protocol does: one trailing "/" dropped,
  // percent-decoded, then P, P + ".html", P + "/index.html" and finally "/index.html".
  // Empty only when not even the start page is present or a value does not decompress.
  [[nodiscard]] std::optional<Asset> lookup(std::string_view request_path) const;
  [[nodiscard]] std::span<const Entry> entries() const { return entries_; }

 private:
  std::span<const Entry> entries_;
  std::span<const std::uint32_t> displacements_;
  std::span<const std::int32_t> slots_;
};

// The table compiled into this executable.
const AssetTable& embedded();

// "text/html" etc.: from the file's signature (PNG, WOFF2), else from its extension.
std::string content_type(std::string_view path, std::string_view bytes);

// Decompresses a brotli stream of known size; empty on a corrupt stream.
std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t raw_size);

}  // namespace tovren::assets
