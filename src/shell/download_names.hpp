// Names of the files the browser saves into the download folder. Free of toolkit types.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace tovren::shell {

// A name for one file inside the download folder, made from the name a server or page
// suggested: only its last path segment, control characters as "_", no leading or trailing dots
// and spaces (nothing hidden, nothing that reads as a folder), at most 200 bytes cut on a
// character boundary with the extension kept; "download" when nothing is left.
[[nodiscard]] std::string download_file_name(std::string_view suggested);

// The candidate tried when `name` is taken `n` times: "report.txt" -> "report (2).txt",
// "notes" -> "notes (2)", "site.tar.gz" -> "site (2).tar.gz". `n` 0 is the name itself.
[[nodiscard]] std::string numbered_file_name(const std::string& name, int n);

struct ReservedFile {
  std::string name;  // the file's name in the folder
  std::string path;  // folder + "/" + name
};

// Claims the first free name for `suggested` in `folder` ("name", "name (1)", ...) by creating
// it empty, so that no other download takes it and no existing file is ever overwritten.
// Nothing when no name could be claimed (an unwritable or missing folder).
[[nodiscard]] std::optional<ReservedFile> reserve_download_file(const std::string& folder, std::string_view suggested);

// Checks what the browser's own page asks to save: `url` must be a blob: address made by a
// document of `own_origin`, and `file_name` must still name something once reduced as
// download_file_name reduces it. Answers that name, or the error text.
[[nodiscard]] Result<std::string> page_download_name(std::string_view url, std::string_view own_origin,
                                                     std::string_view file_name);

}  // namespace tovren::shell
