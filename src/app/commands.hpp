// Private to the app module: each file commands_<area>.cpp wires one area's commands in.
#pragma once

#include "app/app.hpp"

namespace tovren::app {

void add_search_commands(std::vector<Command>& table);      // web, news, images, videos, ...
void add_page_tools_commands(std::vector<Command>& table);  // inspector, ghost fetch
void add_tabs_commands(std::vector<Command>& table);        // tab web views, wipe, telemetry
void add_shield_commands(std::vector<Command>& table);      // URL check, status, DNS-over-HTTPS
void add_extensions_commands(std::vector<Command>& table);  // extension registry
void add_arena_commands(std::vector<Command>& table);       // secret arena
void add_os_commands(std::vector<Command>& table);          // manifest, default browser, bookmarks

// The relay to the model servers on the loopback interface.
void add_local_models_commands(std::vector<Command>& table);

// What tab placement and the tab views' own navigations need: the guard, the extension scripts.
tabs::TabServices tab_services(SharedObjects& shared);

}  // namespace tovren::app
