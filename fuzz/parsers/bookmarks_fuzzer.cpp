// A Bookmarks file's JSON walked as an import walks it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/json.hpp"
#include "migration/migration.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovren::migration;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Parsed as an import parses the file: a document nested too deep is refused before the walk.
  const auto document = tovren::json::parse_or_error<nlohmann::json>(input);
  if (!document) return 0;
  const auto bookmarks = flatten_bookmarks(*document, "Fuzz");
  if (bookmarks.size() > kMaxImportedBookmarks) std::abort();
  for (const auto& b : bookmarks) (void)b.to_json().dump(-1, ' ', false, tovren::Json::error_handler_t::replace);
  return 0;
}
