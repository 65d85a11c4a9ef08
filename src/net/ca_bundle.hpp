// The root certificates the client trusts, built into the program.
#pragma once

#include <string_view>

namespace tovren::net {

// PEM text of the Mozilla root set, as shipped by Debian's ca-certificates at build time.
[[nodiscard]] std::string_view ca_bundle();

}  // namespace tovren::net
