// The emergency wipe of the browsing session: a use case spanning the secret arena, the tab web
// views and the main web view.
#pragma once

#include "shell/shell.hpp"
#include "tabs/tabs.hpp"
#include "volatile_arena/volatile_arena.hpp"

namespace tovren::app {

// The arena first, then every tab web view (cleared and closed) and the registry, then the
// main web view's browsing data. The main view keeps its page.
void wipe_browsing_session(shell::Shell& shell, tabs::TabRegistry& registry,
                           volatile_arena::VolatileSecretArena& arena);

}  // namespace tovren::app
