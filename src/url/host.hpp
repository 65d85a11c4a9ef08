// Internal: the host parser (URL Standard §host-parsing).
#pragma once

#include <string>
#include <string_view>

#include "url/url.hpp"

namespace tovren::url::detail {

// Parses `input` (the bytes between the authority delimiters, not yet percent-decoded) and
// appends the host's serialization to `out`. `is_opaque` is true for non-special schemes.
// Returns nullptr on success, or the reason the host is invalid.
const char* parse_host(std::string_view input, bool is_opaque, std::string& out, HostType& type);

}  // namespace tovren::url::detail
