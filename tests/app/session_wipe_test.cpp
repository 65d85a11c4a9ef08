// The session wipe against a headless shell and a real tab registry.
#include "app/session_wipe.hpp"
#include "tab_fixture.hpp"

namespace tovren::tabs::testing {
namespace {

using SessionWipe = TabFixture;

// The fixture's sync places a tab view; placing "a" again last leaves it shown and b and c hidden,
// so the wipe has hidden views to close as well. taken() at 290 empties the log of these
// placements so only the wipe's own requests are compared.
TEST_F(SessionWipe, WipesArenaClosesEveryTabAndClearsTheMainView) {
  volatile_arena::VolatileSecretArena arena;
  ASSERT_TRUE(arena.store("k", "secret").ok());
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("b", "https://b.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("c", "https://c.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());  // one shown, two hidden
  EXPECT_EQ(tabs::get_native_telemetry(registry_).activeWebviews, 3u);
  taken();

  app::wipe_browsing_session(shell_, registry_, arena);
  // Each tab's browsing data is cleared before its view is closed, tabs go in the order a, b, c,
  // and the main view is cleared last.
  EXPECT_EQ(taken(),
            (Log{"tab_wv_a clear-browsing-data", "tab_wv_a close", "tab_wv_b clear-browsing-data", "tab_wv_b close",
                 "tab_wv_c clear-browsing-data", "tab_wv_c close", "main clear-browsing-data"}));
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_EQ(tabs::get_native_telemetry(registry_).activeWebviews, 0u);
  EXPECT_FALSE(shell_.webview_exists("tab_wv_a"));
  // The stored key reads back as no value, and the zeroization counter shows exactly one wipe.
  EXPECT_FALSE(arena.read("k")->has_value());
  EXPECT_EQ(arena.status()->zeroizationsCount, 1u);

  // The next placement of any tab starts from scratch.
  ASSERT_TRUE(sync("b", "https://b.test/", 1, 2, 3, 4).ok());
  // A create rather than a plain show proves the registry forgot the old view of "b".
  EXPECT_EQ(taken(), (Log{"create tab_wv_b https://b.test/ 1,2 3x4", "tab_wv_b show"}));
}

// With no tabs the wipe still clears the main view and zeroizes the arena once.
TEST_F(SessionWipe, WithoutTabsStillWipesArenaAndMainView) {
  volatile_arena::VolatileSecretArena arena;
  app::wipe_browsing_session(shell_, registry_, arena);
  EXPECT_EQ(taken(), Log{"main clear-browsing-data"});
  EXPECT_EQ(arena.status()->zeroizationsCount, 1u);
}

}  // namespace
}  // namespace tovren::tabs::testing
