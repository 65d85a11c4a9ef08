// Small text helpers private to the shield.
#pragma once

#include <string>
#include <string_view>

namespace tovren::network_shield::detail {

// `text` without leading and trailing Unicode White_Space (UTF-8).
[[nodiscard]] std::string_view trim_unicode_space(std::string_view text);

}  // namespace tovren::network_shield::detail
