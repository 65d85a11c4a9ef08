#include "app/session_wipe.hpp"

namespace tovren::app {

void wipe_browsing_session(shell::Shell& shell, tabs::TabRegistry& registry,
                           volatile_arena::VolatileSecretArena& arena) {
  // The arena's lock and the registry's lock are taken one after the other, never together.
  arena.zeroize_unless_poisoned();
  tabs::clear_and_close_all_tab_webviews(shell, registry);
  // Only the shared profile's data goes.
  if (shell.webview_exists(shell::kMainLabel)) shell.request(shell::kMainLabel, shell::req::ClearBrowsingData{});
}

}  // namespace tovren::app
