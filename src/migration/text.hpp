// Text helpers private to the import code.
#pragma once

#include <string_view>

namespace tovren::migration {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
[[nodiscard]] bool valid_utf8(std::string_view s);

// `s` without Unicode white space (White_Space property) at either end. `s` must be UTF-8.
[[nodiscard]] std::string_view trim_unicode(std::string_view s);

}  // namespace tovren::migration
