// Helpers shared by the URL test files.
#pragma once

#include <cstring>
#include <memory>
#include <string_view>

#include "url/url.hpp"

namespace tovren::url::testing {

// Parses from an exactly-sized heap copy, so that AddressSanitizer reports any read past the end
// of the input (a string literal or std::string would hide it behind its terminator).
inline Result<Url> parse_exact(std::string_view input, const Url* base = nullptr) {
  auto buf = std::make_unique<char[]>(input.size());
  if (!input.empty()) std::memcpy(buf.get(), input.data(), input.size());
  return parse(std::string_view(buf.get(), input.size()), base);
}

}  // namespace tovren::url::testing
