#include "app/guard.hpp"

#include "page_scripts/page_scripts.hpp"

namespace tovren::app {

const std::string_view TAB_PROTECTION_SCRIPT = page_scripts::tab_protection_js;

Result<std::string> guard_navigation(std::string_view address, network_shield::NetworkShieldTelemetry& telemetry,
                                     std::size_t* stripped) {
  network_shield::ShieldVerdict verdict = network_shield::check_url(address, telemetry);
  if (stripped != nullptr) *stripped = verdict.removed_params.size();
  if (verdict.is_blocked) {
    return Error{"Navigation blocked by Tovren Ad & Tracker Shield (" + verdict.matched_rule.value_or("tracker") + ")"};
  }
  return std::move(verdict.clean_url);
}

std::string tab_init_script(std::string_view bundle) {
  std::string script(TAB_PROTECTION_SCRIPT);
  if (!bundle.empty()) {
    script += '\n';
    script += bundle;
  }
  return script;
}

}  // namespace tovren::app
