// Build tool: compresses every file below a folder with brotli and writes the C++ source
// of the read-only perfect-hash table that the executable serves its pages from.
//
//   tovren-assetgen SITE_DIR OUT_DIR [FUNCTION]
//
// Writes OUT_DIR/assets_data.cpp, OUT_DIR/assets_blob.bin and OUT_DIR/assets_blob.S, and
// prints the compressed and uncompressed sizes of the site.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "assets/assets.hpp"

namespace fs = std::filesystem;
using tovren::assets::key_hash;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_if_changed(const fs::path& p, const std::string& content) {
  if (fs::exists(p) && read_file(p) == content) return;  // keep the timestamp: no rebuild
  std::ofstream out(p, std::ios::binary);
  out << content;
}

std::string compress(const std::string& raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  std::string out(size == 0 ? raw.size() + 1024 : size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                             reinterpret_cast<const uint8_t*>(raw.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::fprintf(stderr, "tovren-assetgen: brotli compression failed\n");
    std::exit(1);
  }
  out.resize(size);
  return out;
}

std::string cpp_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Hash-and-displace: keys are spread over buckets, and every bucket, largest first, gets
// the first seed that puts all of its keys into free slots.
bool build_perfect_hash(const std::vector<std::string>& keys, std::vector<std::uint32_t>& displacements,
                        std::vector<std::int32_t>& slots) {
  const std::size_t n = keys.size();
  const std::size_t buckets = std::max<std::size_t>(1, (n + 1) / 2);
  const std::size_t m = std::max<std::size_t>(1, n + n / 4);
  std::vector<std::vector<std::size_t>> by_bucket(buckets);
  for (std::size_t i = 0; i < n; ++i) by_bucket[key_hash(keys[i], 0) % buckets].push_back(i);
  std::vector<std::size_t> order(buckets);
  for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return by_bucket[a].size() > by_bucket[b].size(); });
  displacements.assign(buckets, 0);
  slots.assign(m, -1);
  for (std::size_t b : order) {
    if (by_bucket[b].empty()) continue;
    bool placed = false;
    for (std::uint32_t seed = 1; seed < 10'000'000 && !placed; ++seed) {
      std::vector<std::size_t> taken;
      bool fits = true;
      for (std::size_t i : by_bucket[b]) {
        std::size_t s = key_hash(keys[i], seed) % m;
        if (slots[s] != -1 || std::find(taken.begin(), taken.end(), s) != taken.end()) {
          fits = false;
          break;
        }
        taken.push_back(s);
      }
      if (!fits) continue;
      for (std::size_t k = 0; k < taken.size(); ++k) slots[taken[k]] = static_cast<std::int32_t>(by_bucket[b][k]);
      displacements[b] = seed;
      placed = true;
    }
    if (!placed) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: tovren-assetgen SITE_DIR OUT_DIR [FUNCTION]\n");
    return 2;
  }
  const fs::path site = argv[1];
  const fs::path out_dir = argv[2];
  // The accessor's name; tests embed sites of their own next to the real one.
  const std::string function = argc == 4 ? argv[3] : "embedded";
  if (!fs::is_directory(site)) {
    std::fprintf(stderr, "tovren-assetgen: %s is not a folder\n", site.c_str());
    return 1;
  }
  std::vector<std::pair<std::string, fs::path>> files;
  for (const auto& e : fs::recursive_directory_iterator(site)) {
    if (!e.is_regular_file() || e.path().filename().string().front() == '.') continue;
    std::string key = "/" + fs::relative(e.path(), site).generic_string();
    files.emplace_back(key, e.path());
  }
  std::sort(files.begin(), files.end());

  // Identical files are stored once and share their value.
  std::map<std::string, std::size_t> value_of_content;  // raw bytes -> value index
  struct Value {
    std::size_t offset, size, raw_size;
  };
  std::vector<Value> values;
  std::string blob;
  std::vector<std::string> keys;
  std::vector<std::size_t> value_index;
  std::size_t raw_total = 0;
  for (const auto& [key, path] : files) {
    std::string raw = read_file(path);
    auto it = value_of_content.find(raw);
    if (it == value_of_content.end()) {
      std::string packed = compress(raw);
      values.push_back({blob.size(), packed.size(), raw.size()});
      blob += packed;
      raw_total += raw.size();
      it = value_of_content.emplace(std::move(raw), values.size() - 1).first;
    }
    keys.push_back(key);
    value_index.push_back(it->second);
  }

  std::vector<std::uint32_t> displacements;
  std::vector<std::int32_t> slots;
  if (!build_perfect_hash(keys, displacements, slots)) {
    std::fprintf(stderr, "tovren-assetgen: no perfect hash found\n");
    return 1;
  }

  fs::create_directories(out_dir);
  write_if_changed(out_dir / "assets_blob.bin", blob);
  const std::string blob_path = fs::absolute(out_dir / "assets_blob.bin").string();
  const std::string symbol = "tovren_" + function + "_blob";
  write_if_changed(out_dir / "assets_blob.S", "  .section .rodata\n  .global " + symbol + "\n  .type " + symbol +
                                                  ", @object\n"
                                                  "  .balign 16\n" +
                                                  symbol + ":\n  .incbin \"" + blob_path +
                                                  "\"\n  .byte 0\n"
                                                  "  .section .note.GNU-stack,\"\",@progbits\n");
  std::ostringstream src;
  src << "// Generated by tovren-assetgen. Do not edit.\n#include \"assets/assets.hpp\"\n\n"
      << "extern \"C\" const unsigned char " << symbol << "[];\n\nnamespace tovren::assets {\nnamespace {\n"
      << "const Entry kEntries[] = {\n";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Value& v = values[value_index[i]];
    src << "  {" << cpp_string(keys[i]) << ", " << symbol << " + " << v.offset << ", " << v.size << ", " << v.raw_size
        << "},\n";
  }
  if (keys.empty()) src << "  {\"\", nullptr, 0, 0},\n";
  src << "};\nconst std::uint32_t kDisplacements[] = {";
  for (auto d : displacements) src << d << ",";
  src << "};\nconst std::int32_t kSlots[] = {";
  for (auto s : slots) src << s << ",";
  src << "};\n}  // namespace\n\nconst AssetTable& " << function << "() {\n"
      << "  static const AssetTable table(std::span<const Entry>(kEntries, " << keys.size()
      << "), kDisplacements, kSlots);\n  return table;\n}\n\n}  // namespace tovren::assets\n";
  write_if_changed(out_dir / "assets_data.cpp", src.str());

  std::printf("embedded site: %zu files, %zu unique, %zu bytes uncompressed, %zu bytes brotli\n", keys.size(),
              values.size(), raw_total, blob.size());
  return 0;
}
