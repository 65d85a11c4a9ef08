#include "shell/download_names.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace tovren::shell {

namespace {

constexpr std::size_t kMaxNameBytes = 200;
// An extension longer than this is part of the name: it is not kept whole when cutting.
constexpr std::size_t kMaxKeptExtension = 16;

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first `limit` bytes of `text` or fewer, never ending inside a UTF-8 sequence.
std::string cut_on_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  while (end > 0 && is_continuation(text[end])) --end;
  return std::string(text.substr(0, end));
}

void trim_dots_and_spaces(std::string& s) {
  auto edge = [](char c) { return c == '.' || c == ' '; };
  std::size_t begin = 0;
  while (begin < s.size() && edge(s[begin])) ++begin;
  std::size_t end = s.size();
  while (end > begin && edge(s[end - 1])) --end;
  s = s.substr(begin, end - begin);
}

// Where the extension starts ("report.txt" -> 6, "site.tar.gz" -> 4), npos without one.
std::size_t extension_start(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return std::string::npos;
  // A compressed tarball keeps ".tar" with its compression ending.
  static constexpr std::array<std::string_view, 5> kCompressed = {".gz", ".bz2", ".xz", ".zst", ".lz"};
  const std::string_view last = std::string_view(name).substr(dot);
  for (auto ending : kCompressed) {
    if (last == ending && dot >= 5 && std::string_view(name).substr(dot - 4, 4) == ".tar") return dot - 4;
  }
  return dot;
}

// The name without the fallback: empty when nothing of `suggested` can name a file.
std::string reduced_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string out;
  out.reserve(suggested.size());
  for (char c : suggested) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '_' : c;
  }
  trim_dots_and_spaces(out);
  if (out.size() > kMaxNameBytes) {
    const auto ext = extension_start(out);
    const std::string kept = ext != std::string::npos && out.size() - ext <= kMaxKeptExtension ? out.substr(ext) : "";
    out = cut_on_character(out.substr(0, out.size() - kept.size()), kMaxNameBytes - kept.size()) + kept;
    trim_dots_and_spaces(out);
  }
  return out;
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  std::string out = reduced_name(suggested);
  return out.empty() ? "download" : out;
}

std::string numbered_file_name(const std::string& name, int n) {
  if (n == 0) return name;
  const std::string mark = " (" + std::to_string(n) + ")";
  const auto ext = extension_start(name);
  if (ext == std::string::npos) return name + mark;
  return name.substr(0, ext) + mark + name.substr(ext);
}

std::optional<ReservedFile> reserve_download_file(const std::string& folder, std::string_view suggested) {
  const std::string base = download_file_name(suggested);
  for (int n = 0; n < 10000; ++n) {
    ReservedFile f{numbered_file_name(base, n), {}};
    f.path = folder + "/" + f.name;
    const int fd = ::open(f.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return f;
    }
    // Only a taken name is worth another try; a missing or unwritable folder is not.
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

Result<std::string> page_download_name(std::string_view url, std::string_view own_origin, std::string_view file_name) {
  constexpr std::string_view kBlob = "blob:";
  // "blob:" + origin + "/" + an identifier; anything else is not a file the page made.
  const bool own_blob =
      url.size() <= 2048 && url.starts_with(kBlob) && url.substr(kBlob.size()).starts_with(own_origin) &&
      url.size() > kBlob.size() + own_origin.size() + 1 && url[kBlob.size() + own_origin.size()] == '/';
  if (!own_blob) return Error{"Invalid download address: only a file made by this page can be saved"};
  std::string name = reduced_name(file_name);
  if (name.empty()) return Error{"Invalid file name: empty once its folders and dots are removed"};
  return name;
}

}  // namespace tovren::shell
