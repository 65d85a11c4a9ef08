// The scripts the shell injects into web views, compiled in from the .js files beside this
// header.
#pragma once

#include <string_view>

namespace tovren::page_scripts {

// The page-side half of the command bridge (bridge.js), for the main view's own pages only.
// Its placeholders "@TOVREN_KEY@" and "@TOVREN_EVENT_ENTRY@" are replaced before injection.
extern const std::string_view bridge_js;

// The protective script of every tab web view (tab_protection.js): a self-invoking strict-mode
// function that blunts fingerprinting and answers requests to surveillance hosts unsent.
extern const std::string_view tab_protection_js;

}  // namespace tovren::page_scripts
