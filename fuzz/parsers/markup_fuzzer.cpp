// The markup and UTF-8 helpers on arbitrary bytes: no crash, and text that was UTF-8 stays so.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "text/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovren::text;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string lossy = to_utf8_lossy(input);
  if (!is_valid_utf8(lossy)) std::abort();
  if (is_valid_utf8(input) && lossy != input) std::abort();
  const std::string cleaned = clean_text(lossy);
  if (!is_valid_utf8(cleaned)) std::abort();
  // The first byte picks the element name, the rest is the markup.
  static constexpr std::string_view kTags[] = {"title", "item", "link", "description", "h1", ""};
  const std::string_view tag = kTags[size == 0 ? 0 : data[0] % std::size(kTags)];
  if (auto inner = extract_tag(lossy, tag); inner && !is_valid_utf8(*inner)) std::abort();
  const std::string_view cut = truncate_chars(lossy, size % 64);
  if (cut.size() > lossy.size() || !is_valid_utf8(cut)) std::abort();
  const std::string_view trimmed = trim_unicode_space(lossy);
  if (trimmed.size() > lossy.size()) std::abort();
  (void)to_lower(lossy);
  (void)lowercase_if_ascii(input);
  return 0;
}
