// The release manifest reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "os_integration/os_integration.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto r = tovren::os_integration::check_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r) (void)r->to_json().dump(-1, ' ', false, tovren::Json::error_handler_t::replace);
  return 0;
}
