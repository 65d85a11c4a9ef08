#include "app/commands.hpp"

namespace tovren::app {

void add_arena_commands(std::vector<Command>& table) { (void)table; }

}  // namespace tovren::app
