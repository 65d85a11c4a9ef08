/*
 * The protective script always comes first in the returned text; an empty bundle adds nothing, not
 * even the line feed.
 */
#include "app/guard.hpp"

#include "page_scripts/page_scripts.hpp"

namespace tovren::app {

const std::string_view TAB_PROTECTION_SCRIPT = page_scripts::tab_protection_js;

std::string tab_init_script(std::string_view bundle) {
  std::string script(TAB_PROTECTION_SCRIPT);
  if (!bundle.empty()) {
    script += '\n';
    script += bundle;
  }
  return script;
}

}  // namespace tovren::app
