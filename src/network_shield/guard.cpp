// The navigation guard: the shield's check applied to every address a page hands to a tab.
#include "network_shield/network_shield.hpp"

namespace tovren::network_shield {

std::string blocked_navigation_text(std::string_view rule) {
  return "Navigation blocked by Tovren Ad & Tracker Shield (" + std::string(rule) + ")";
}

Result<std::string> guard_navigation(std::string_view address, NetworkShieldTelemetry& telemetry,
                                     std::size_t* stripped) {
  // check_url does all the counting here; this overload only reports how many parameters were
  // removed, through `stripped` when it is given.
  ShieldVerdict verdict = check_url(address, telemetry);
  if (stripped != nullptr) *stripped = verdict.removed_params.size();
  // If no rule name came back with a block, the refusal text names "tracker" instead.
  if (verdict.is_blocked) return Error{blocked_navigation_text(verdict.matched_rule.value_or("tracker"))};
  return std::move(verdict.clean_url);
}

Result<std::string> guard_navigation(std::string_view address, NetworkShieldTelemetry& telemetry,
                                     const ShieldExceptions& exceptions, std::string_view from_page,
                                     std::size_t* stripped) {
  // An excepted navigation never reaches check_url, so nothing is counted or cleaned and
  // `stripped` reads 0.
  if (auto as_is = unguarded_address(address, exceptions, from_page)) {
    if (stripped != nullptr) *stripped = 0;
    return std::move(*as_is);
  }
  return guard_navigation(address, telemetry, stripped);
}

void recount_stripped(NetworkShieldTelemetry& telemetry, std::size_t stripped) {
  // For example, replaying a verdict that removed 2 parameters adds 2 to params_stripped; a count
  // of 0 skips the atomic add.
  if (stripped != 0) telemetry.params_stripped.fetch_add(stripped, std::memory_order_relaxed);
}

}  // namespace tovren::network_shield
