// What protects web pages shown in tab web views: the protective script that runs at the start
// of every document a tab loads. (The navigation guard is the shield's guard_navigation.)
#pragma once

#include <string>
#include <string_view>

namespace tovren::app {

// Fixed protective script (src/page_scripts/tab_protection.js, compiled in): a self-invoking strict-mode
// function that blunts peer-connection, canvas, audio and hardware fingerprinting and answers
// requests to known surveillance hosts without sending them.
extern const std::string_view TAB_PROTECTION_SCRIPT;

// Initialization script of a new tab web view: the protective script alone, or followed by one
// line feed and the extension bundle when that is not empty.
[[nodiscard]] std::string tab_init_script(std::string_view bundle);

}  // namespace tovren::app
