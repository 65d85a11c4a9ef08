/*
 * Drives the tab functions directly against the fixture's headless shell, registry and scripted
 * services, then reads back the shell's request log. It pins how a tab id becomes a view label and
 * that the first visible sync creates a view while later ones only place it. It also checks that a
 * changed cleaned address navigates and then evaluates the extension bundle, and that showing one
 * tab hides the rest. The remaining cases cover the failure paths, which leave the registry
 * untouched, and a concurrency check that a creation waiting on the UI thread does not hold the
 * registry lock.
 */
#include <chrono>
#include <future>
#include <thread>

#include "tab_fixture.hpp"
#include "url/url.hpp"

namespace tovren::tabs::testing {
namespace {

// Each character that is not an ASCII letter, digit or dash becomes one underscore, and a
// multi-byte UTF-8 sequence counts as a single character. So a two-byte character, a "t" and
// another two-byte character give "_t_".
TEST(TabWebviewLabel, KeepsAsciiAlnumAndDashReplacesEveryOtherCharacterOnce) {
  const struct {
    const char* tab_id;
    const char* label;
    const char* why;
  } cases[] = {
      {"tab-1", "tab_wv_tab-1", "the first tab's id passes unchanged"},
      {"My Tab.2", "tab_wv_My_Tab_2", "blank and full stop"},
      {"a_b/c", "tab_wv_a_b_c", "underscore and slash are replaced too"},
      {"\xC3\xA9t\xC3\xA9", "tab_wv__t_", "a two-byte character gives one underscore"},
      {"\xF0\x9F\x94\x91k", "tab_wv__k", "a four-byte character gives one underscore"},
      {"\xE2\x82\xAC\xE2\x82\xAC", "tab_wv___", "two three-byte characters give two"},
      {"", "tab_wv_", "an empty id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(tab_webview_label(c.tab_id), c.label);
  }
}

using SyncTabWebview = TabFixture;

TEST_F(SyncTabWebview, SameBoundsTwiceCreatesOnceThenOnlyPlaces) {
  ASSERT_TRUE(sync("t1", "https://site.test/page", 10, 20, 300, 200).ok());
  EXPECT_EQ(taken(), (Log{"create tab_wv_t1 https://site.test/page 10,20 300x200", "tab_wv_t1 show"}));
  EXPECT_EQ(shell_.init_script("tab_wv_t1"), "PROTECT");

  ASSERT_TRUE(sync("t1", "https://site.test/page", 10, 20, 300, 200).ok());
  EXPECT_EQ(taken(), (Log{"tab_wv_t1 move 10,20", "tab_wv_t1 resize 300x200", "tab_wv_t1 show"}));
  EXPECT_EQ(registry_.size(), 1u);
  // The guard runs on every sync, even when the address and bounds repeat.
  EXPECT_EQ(guard_calls_, 2);  // checked on every call, changed address or not
}

TEST_F(SyncTabWebview, NewAddressNavigatesThenEvaluatesTheBundle) {
  ASSERT_TRUE(sync("t1", "https://site.test/", 0, 0, 100, 100).ok());
  taken();
  ASSERT_TRUE(sync("t1", "https://ext.test/a?utm_source=x", 5, 6, 70, 80).ok());
  EXPECT_EQ(taken(), (Log{"tab_wv_t1 move 5,6", "tab_wv_t1 resize 70x80", "tab_wv_t1 navigate https://ext.test/a",
                          "tab_wv_t1 evaluate 14 bytes", "tab_wv_t1 show"}));
  EXPECT_EQ(registry_.url_of("tab_wv_t1"), "https://ext.test/a");
  // The address the shield cleaned is the one compared: the same page with the parameter
  // again is not a new address.
  ASSERT_TRUE(sync("t1", "https://ext.test/a?utm_source=x", 5, 6, 70, 80).ok());
  EXPECT_EQ(taken(), (Log{"tab_wv_t1 move 5,6", "tab_wv_t1 resize 70x80", "tab_wv_t1 show"}));
}

TEST_F(SyncTabWebview, CreationCarriesTheBundleInTheInitScript) {
  ASSERT_TRUE(sync("t1", "https://ext.test/", 0, 0, 10, 10).ok());
  // The services' init script joins the protection text and the bundle with a newline; with no
  // bundle it is the protection text alone.
  EXPECT_EQ(shell_.init_script("tab_wv_t1"), "PROTECT\n/*ext bundle*/");
  EXPECT_EQ(taken(), (Log{"create tab_wv_t1 https://ext.test/ 0,0 10x10", "tab_wv_t1 show"}));
}

TEST_F(SyncTabWebview, NavigatesToTheParsedAddress) {
  // The parsed form goes to the engine; the registry keeps the cleaned text as given.
  ASSERT_TRUE(sync("t1", "HTTPS://Site.TEST", 0, 0, 10, 10).ok());
  // Parsing lowercases the scheme and host and adds the root path before the address reaches the
  // engine, while the registry keeps the text it was given.
  EXPECT_EQ(taken(), (Log{"create tab_wv_t1 https://site.test/ 0,0 10x10", "tab_wv_t1 show"}));
  EXPECT_EQ(registry_.url_of("tab_wv_t1"), "HTTPS://Site.TEST");
}

TEST_F(SyncTabWebview, RefusedOrUnparsableAddressTouchesNothing) {
  ASSERT_TRUE(sync("shown", "https://site.test/", 0, 0, 10, 10).ok());
  taken();

  auto blocked = sync("other", "https://ads.tracker.test/x", 0, 0, 10, 10);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error(), "Navigation blocked by Tovren Ad & Tracker Shield (tracker.test)");
  auto blocked_again = sync("shown", "https://tracker.test/", 0, 0, 10, 10);
  ASSERT_FALSE(blocked_again.ok());
  // Both refusals are counted by the guard, yet neither hides the shown tab.
  EXPECT_EQ(blocked_, 2);

  const std::string bad = "https://exa mple.test/";
  auto invalid = sync("other", bad, 0, 0, 10, 10);
  ASSERT_FALSE(invalid.ok());
  // The error is the "Invalid URL: " prefix followed by the parser's own message for the same
  // text.
  EXPECT_EQ(invalid.error(), "Invalid URL: " + url::parse(bad).error());

  EXPECT_EQ(taken(), Log{});  // the shown tab stays shown, nothing else is asked
  EXPECT_EQ(registry_.size(), 1u);
  EXPECT_EQ(registry_.url_of("tab_wv_shown"), "https://site.test/");
}

TEST_F(SyncTabWebview, ShowingOneTabHidesTheOthers) {
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("b", "https://b.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("c", "https://c.test/", 0, 0, 10, 10).ok());
  taken();
  ASSERT_TRUE(sync("b", "https://b.test/", 1, 2, 3, 4).ok());
  // The other views are hidden before the chosen one is moved, resized and shown.
  EXPECT_EQ(taken(),
            (Log{"tab_wv_a hide", "tab_wv_c hide", "tab_wv_b move 1,2", "tab_wv_b resize 3x4", "tab_wv_b show"}));
}

TEST_F(SyncTabWebview, HiddenSyncCreatesNothingButHidesOthers) {
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  taken();
  ASSERT_TRUE(sync("b", "https://b.test/", 0, 0, 10, 10, /*visible=*/false).ok());
  // A hidden sync for a tab without a view still hides the others but creates and registers
  // nothing.
  EXPECT_EQ(taken(), Log{"tab_wv_a hide"});
  EXPECT_FALSE(shell_.webview_exists("tab_wv_b"));
  EXPECT_EQ(registry_.size(), 1u);

  // An existing web view is placed, then hidden.
  ASSERT_TRUE(sync("a", "https://a.test/", 1, 1, 5, 5, /*visible=*/false).ok());
  EXPECT_EQ(taken(), (Log{"tab_wv_a move 1,1", "tab_wv_a resize 5x5", "tab_wv_a hide"}));
}

TEST_F(SyncTabWebview, IdsThatShareALabelShareAWebview) {
  ASSERT_TRUE(sync("tab 1", "https://a.test/", 0, 0, 10, 10).ok());
  taken();
  ASSERT_TRUE(sync("tab.1", "https://a.test/", 0, 0, 10, 10).ok());
  // "tab 1" and "tab.1" give the same label, so the second id reuses the first id's view and only
  // places it.
  EXPECT_EQ(taken(), (Log{"tab_wv_tab_1 move 0,0", "tab_wv_tab_1 resize 10x10", "tab_wv_tab_1 show"}));
}

TEST_F(SyncTabWebview, CreationFailureCarriesTheEngineTextAndRegistersNothing) {
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  taken();
  shell_.fail_creations_with("renderer refused");
  auto r = sync("b", "https://b.test/", 0, 0, 10, 10);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to mount native child webview: renderer refused");
  // The other tab is hidden before the creation is tried. The failure carries the engine's text
  // with a prefix and leaves no registry entry.
  EXPECT_EQ(taken(), (Log{"tab_wv_a hide", "create tab_wv_b https://b.test/ 0,0 10x10 failed"}));
  EXPECT_FALSE(registry_.url_of("tab_wv_b").has_value());

  shell_.fail_creations_with(std::nullopt);
  // Once failures are switched off, the same sync creates and registers the tab normally.
  ASSERT_TRUE(sync("b", "https://b.test/", 0, 0, 10, 10).ok());
  EXPECT_EQ(registry_.url_of("tab_wv_b"), "https://b.test/");
}

class WithoutMainWindow : public TabFixture {
 protected:
  // Builds the shell without a main window, so any attempt to create a view has nowhere to attach.
  WithoutMainWindow() : TabFixture({.has_main_window = false}) {}
};

TEST_F(WithoutMainWindow, CreationFailsButHiddenSyncStillAnswers) {
  auto r = sync("a", "https://a.test/", 0, 0, 10, 10);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Main window not found");
  // A hidden sync for an unknown tab creates nothing, so it succeeds even without a window.
  EXPECT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10, /*visible=*/false).ok());
  EXPECT_EQ(taken(), Log{});
  EXPECT_EQ(registry_.size(), 0u);
}

using TabCommands = TabFixture;

TEST_F(TabCommands, CloseAndReloadOfUnknownTabsDoNothing) {
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  taken();
  close_tab_webview(shell_, registry_, "nope");
  reload_tab_webview(shell_, "nope");
  EXPECT_EQ(taken(), Log{});
  EXPECT_EQ(registry_.size(), 1u);
}

TEST_F(TabCommands, CloseClearsAndClosesThenSyncRecreates) {
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  taken();
  close_tab_webview(shell_, registry_, "a");
  // Site data is cleared before the view is closed, and the registry entry goes with it.
  EXPECT_EQ(taken(), (Log{"tab_wv_a clear-site-data", "tab_wv_a close"}));
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_FALSE(shell_.webview_exists("tab_wv_a"));

  ASSERT_TRUE(sync("a", "https://a.test/", 40, 50, 60, 70).ok());
  EXPECT_EQ(taken(), (Log{"create tab_wv_a https://a.test/ 40,50 60x70", "tab_wv_a show"}));
}

TEST_F(TabCommands, ReloadAndHideAllLeaveTheRegistryAlone) {
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("b", "https://b.test/", 0, 0, 10, 10).ok());
  taken();
  reload_tab_webview(shell_, "b");
  hide_all_tab_webviews(shell_, registry_);
  // Reload goes only to the named view. Hide-all goes to every registered view, and neither
  // changes the registry.
  EXPECT_EQ(taken(), (Log{"tab_wv_b reload", "tab_wv_a hide", "tab_wv_b hide"}));
  EXPECT_EQ(registry_.size(), 2u);
}

TEST_F(TabCommands, RegistryIsFreeWhileACreationWaitsForTheUiThread) {
  // Keep the UI thread busy so the creation below has to wait for it.
  std::promise<void> release;
  auto released = release.get_future().share();
  // This posted task blocks the UI thread until `release` is set, so any creation must wait behind
  // it.
  shell_.post([released] { released.wait(); });

  // A hidden sync creates nothing, so it does not wait on the UI thread and tab "a" is never
  // registered.
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10, /*visible=*/false).ok());  // no creation
  auto creating = std::async(std::launch::async, [&] { return sync("b", "https://b.test/", 0, 0, 10, 10); });
  // The pause gives the creation time to reach its wait on the UI thread before the other commands
  // start.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Other commands still get the lock while the creation is waiting.
  auto others = std::async(std::launch::async, [&] {
    hide_all_tab_webviews(shell_, registry_);
    close_tab_webview(shell_, registry_, "zzz");
    return registry_.size();
  });
  // If the creation held the registry lock while waiting, these commands would block and the
  // five-second wait would time out.
  EXPECT_EQ(others.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  release.set_value();
  EXPECT_TRUE(creating.get().ok());
  // Only "b" is registered, because the hidden sync of "a" created nothing.
  EXPECT_EQ(registry_.size(), 1u);
}

}  // namespace
}  // namespace tovren::tabs::testing
