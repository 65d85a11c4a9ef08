// What protects web pages shown in tab web views: the navigation guard applied to every
// address the pages hand to a tab, and the protective script that runs at the start of every
// document a tab loads.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "network_shield/network_shield.hpp"

namespace tovren::app {

// Fixed protective script (src/page_scripts/tab_protection.js, compiled in): a self-invoking strict-mode
// function that blunts peer-connection, canvas, audio and hardware fingerprinting and answers
// requests to known surveillance hosts without sending them.
extern const std::string_view TAB_PROTECTION_SCRIPT;

// Runs the shield check on `address`: the cleaned address to load, or the refusal text
// "Navigation blocked by Tovren Ad & Tracker Shield (<rule>)" for a tracker host. An address
// the shield cannot parse is passed through unchanged (the caller reports it as invalid).
// Changes the shield counters exactly as check_url does.
// `stripped`, when given, receives the number of tracking parameters removed and counted.
[[nodiscard]] Result<std::string> guard_navigation(std::string_view address,
                                                   network_shield::NetworkShieldTelemetry& telemetry,
                                                   std::size_t* stripped = nullptr);

// Initialization script of a new tab web view: the protective script alone, or followed by one
// line feed and the extension bundle when that is not empty.
[[nodiscard]] std::string tab_init_script(std::string_view bundle);

}  // namespace tovren::app
