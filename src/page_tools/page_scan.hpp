// The inspector's single pass over a page's raw bytes (inside the module only).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tovren::page_tools {

// What one pass finds. Every "<" of the page counts towards the markers, inside tags and
// scripts too; none of the markers can overlap itself, so counting every position is the same
// as counting the non-overlapping matches of a search.
struct PageScan {
  static constexpr std::size_t kHeadingPieces = 4;
  std::uint64_t words = 0;    // of the text with tags removed and entities decoded
  std::uint64_t links = 0;    // "<a "
  std::uint64_t scripts = 0;  // "<script"
  // The first five starts of "<h1" and of "<h2": four pieces and where the fourth ends.
  std::vector<std::size_t> h1, h2;
};

// The vector instructions a pass is compiled for; scan_page() takes the widest this processor
// has. The others exist so every variant can be checked on one machine.
enum class ScanIsa { kBase, kAvx2, kAvx512 };

[[nodiscard]] bool scan_isa_supported(ScanIsa isa);

[[nodiscard]] PageScan scan_page(std::string_view body, bool want_markers);
// The pass compiled for `isa`, which must be supported.
[[nodiscard]] PageScan scan_page_as(ScanIsa isa, std::string_view body, bool want_markers);

}  // namespace tovren::page_tools
