// A Bookmarks file's JSON walked as an import walks it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "migration/migration.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovren::migration;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const nlohmann::json document = nlohmann::json::parse(input, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return 0;
  const auto bookmarks = flatten_bookmarks(document, "Fuzz");
  if (bookmarks.size() > kMaxImportedBookmarks) std::abort();
  for (const auto& b : bookmarks) (void)b.to_json().dump(-1, ' ', false, tovren::Json::error_handler_t::replace);
  return 0;
}
