// Content digests as lower-case hexadecimal text.
#pragma once

#include <string>
#include <string_view>

namespace tovren::digest {

[[nodiscard]] std::string sha256_hex(std::string_view bytes);
[[nodiscard]] std::string blake3_hex(std::string_view bytes);

}  // namespace tovren::digest
