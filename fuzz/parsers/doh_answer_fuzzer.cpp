// The resolver answer reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "network_shield/network_shield.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovren::network_shield;
  auto r = parse_doh_answer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (r) (void)to_json(*r).dump(-1, ' ', false, tovren::Json::error_handler_t::replace);
  return 0;
}
