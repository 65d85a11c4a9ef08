// Content-script match patterns, private to the registry.
#pragma once

#include <string>
#include <string_view>

#include "extensions/extensions.hpp"

namespace tovren::extensions::detail {

// Whether the (trimmed) pattern matches every address without looking at it.
[[nodiscard]] bool is_universal_pattern(std::string_view trimmed);

// The host a pattern stands for: scheme, "*." and path dropped, lower-cased. Empty when the
// pattern can match no host.
[[nodiscard]] std::string pattern_host(std::string_view trimmed);

// Whether `host` (lower-case ASCII) is `suffix` or one of its subdomains.
[[nodiscard]] bool host_in(std::string_view host, std::string_view suffix);

// The lower-case host of `url`, "" when it has none, nullopt when it does not parse.
[[nodiscard]] std::optional<std::string> url_host(std::string_view url);

}  // namespace tovren::extensions::detail

namespace tovren::extensions {
// Fills the record's pattern cache from its match patterns.
void prepare_patterns(Mv3Extension& ext);
}  // namespace tovren::extensions
