/*
 * Serves files from the generated perfect-hash table. lookup turns a request path into candidate
 * keys and tries each through find, then decompresses the hit's brotli value and picks its content
 * type. find hashes a key twice: with seed 0 to choose a bucket, then with that bucket's
 * displacement seed to choose a slot.
 */
#include <brotli/decode.h>

#include "assets/assets.hpp"

namespace tovren::assets {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A '%' not followed by two hex digits is kept as it is: "%41" becomes 'A' while "%zz" stays
    // literal.
    if (in[i] == '%' && i + 2 < in.size()) {
      int hi = hex_value(in[i + 1]);
      int lo = hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::uint64_t key_hash(std::string_view key, std::uint64_t seed) {
  // Seed 0 leaves the starting value unchanged; any other seed alters it before the first byte is
  // mixed in.
  std::uint64_t h = 0xcbf29ce484222325ull ^ (seed * 0x9e3779b97f4a7c15ull);
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  // Final avalanche so that nearby seeds give unrelated slots.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

const Entry* AssetTable::find(std::string_view key) const {
  // With no buckets or slots every key misses, which also avoids a modulo by zero.
  if (displacements_.empty() || slots_.empty()) return nullptr;
  const auto bucket = key_hash(key, 0) % displacements_.size();
  const auto slot = key_hash(key, displacements_[bucket]) % slots_.size();
  const auto index = slots_[slot];
  if (index < 0) return nullptr;
  const Entry& e = entries_[static_cast<std::size_t>(index)];
  // Any string lands on some slot, so only an equal stored key counts as found.
  return e.key == key ? &e : nullptr;
}

std::optional<Asset> AssetTable::lookup(std::string_view request_path) const {
  std::string_view p = request_path;
  if (!p.empty() && p.back() == '/') p.remove_suffix(1);
  std::string path = percent_decode(p);
  // Example: "/docs/" becomes "/docs", while "" and "/" both become "/index.html".
  if (path.empty()) path = "index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');
  const Entry* e = nullptr;
  // The first hit wins, so an exact key beats its .html and index.html forms, and any unknown path
  // falls back to the start page.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if ((e = find(candidate)) != nullptr) break;
  }
  if (e == nullptr) return std::nullopt;
  auto bytes = brotli_decompress(e->value, e->value_size, e->raw_size);
  if (!bytes) return std::nullopt;
  Asset a;
  a.key = std::string(e->key);
  a.content_type = content_type(a.key, *bytes);
  a.bytes = std::move(*bytes);
  return a;
}

std::string content_type(std::string_view path, std::string_view bytes) {
  static constexpr std::string_view kPng = "\x89PNG\r\n\x1a\n";
  if (bytes.substr(0, kPng.size()) == kPng) return "image/png";
  if (bytes.substr(0, 4) == "wOF2") return "font/woff2";
  if (ends_with(path, ".html")) return "text/html";
  if (ends_with(path, ".js")) return "text/javascript";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".ico")) return "image/vnd.microsoft.icon";
  if (ends_with(path, ".json")) return "application/json";
  return "application/octet-stream";
}

std::optional<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t raw_size) {
  std::string out(raw_size, '\0');
  std::size_t decoded = raw_size;
  auto status = BrotliDecoderDecompress(size, data, &decoded, reinterpret_cast<uint8_t*>(out.data()));
  // decoded goes in as the buffer's capacity and comes back as the bytes written; a length other
  // than the recorded one counts as corrupt.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != raw_size) return std::nullopt;
  return out;
}

}  // namespace tovren::assets
