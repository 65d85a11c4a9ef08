// The commands the pages may call. A name not listed here is answered "not found".
#include "app/app.hpp"

namespace tovren::app {

std::vector<Command> command_table() {
  std::vector<Command> table;
  return table;
}

}  // namespace tovren::app
