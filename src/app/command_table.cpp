// The commands the pages may call. A name not listed here is answered "not found".
#include "app/commands.hpp"

namespace tovren::app {

std::vector<Command> command_table() {
  std::vector<Command> table;
  add_search_commands(table);
  add_page_tools_commands(table);
  add_tabs_commands(table);
  add_shield_commands(table);
  add_extensions_commands(table);
  add_arena_commands(table);
  add_os_commands(table);
  add_local_models_commands(table);
  return table;
}

}  // namespace tovren::app
