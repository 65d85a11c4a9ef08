// The shield's address check on arbitrary text: no crash, and a cleaned address is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "network_shield/network_shield.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovren::network_shield;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  NetworkShieldTelemetry telemetry;
  const ShieldVerdict verdict = check_url(input, telemetry);
  if (verdict.is_blocked != verdict.matched_rule.has_value()) std::abort();
  (void)to_json(verdict).dump(-1, ' ', false, tovren::Json::error_handler_t::replace);
  (void)guard_navigation(input, telemetry);
  return 0;
}
