// The tab commands through the real dispatcher, shield and extension registry: what the
// page sends and what it gets back.
#include <algorithm>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/commands.hpp"
#include "app/guard.hpp"
#include "shell/headless/headless_shell.hpp"

namespace {

using tovren::Json;
using tovren::Result;
using Log = std::vector<std::string>;

// Each test gets its own shared objects, headless shell and dispatcher, so the counters, the
// exception list and the wipe count start fresh in every test.
class TabCommandsThroughBridge : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so `shell_` exists before `dispatcher_` is
  // handed `shared_` and `shell_`; reordering the member declarations would pass the dispatcher an
  // unconstructed shell.
  TabCommandsThroughBridge()
      : shared_(std::move(tovren::app::create_shared_objects({})).value()),
        dispatcher_(tovren::app::command_table(), {shared_, shell_}) {}

  // Blocks on the future until the dispatcher's callback answers, so this works whether the
  // command replies inline or from another thread. The reference capture of `answer` stays valid
  // because `get()` waits. A success is rendered as JSON text, such as "null", and a failure as
  // "error: " plus the message.
  std::string call(const std::string& command, const std::string& args = "{}") {
    std::promise<Result<Json>> answer;
    dispatcher_.dispatch(command, {args, false}, [&](Result<Json> r) { answer.set_value(std::move(r)); });
    auto r = answer.get_future().get();
    return r ? tovren::app::to_text(*r) : "error: " + r.error();
  }

  // Sends all seven bound keys that `sync_tab_webview` requires; `visible` defaults to true, so a
  // plain call shows the tab.
  std::string sync(const std::string& tab, const std::string& url, bool visible = true) {
    Json bounds = {{"tabId", tab},  {"url", url},        {"x", 0}, {"y", 0}, {"width", 800},
                   {"height", 600}, {"visible", visible}};
    return call("sync_tab_webview", tovren::app::to_text(Json{{"bounds", bounds}}));
  }

  // Draining first lets the queued UI work finish before the log is read. Clearing it means the
  // next call returns only the requests made after this one.
  Log taken() {
    shell_.drain();
    Log log = shell_.log();
    shell_.clear_log();
    return log;
  }

  tovren::shell::HeadlessShell shell_;
  tovren::app::SharedObjects shared_;
  tovren::app::Dispatcher dispatcher_;
};

// No scheme is given, so https is prefixed before creation. The init script must equal the
// protection script exactly, with nothing appended for this site.
TEST_F(TabCommandsThroughBridge, AddressWithoutSchemeLoadsOverHttpsWithTheProtectiveScript) {
  EXPECT_EQ(sync("tab-1", "site.test/docs?page=2"), "null");
  EXPECT_EQ(taken(), (Log{"create tab_wv_tab-1 https://site.test/docs?page=2 0,0 800x600", "tab_wv_tab-1 show"}));
  EXPECT_EQ(shell_.init_script("tab_wv_tab-1"), std::string(tovren::app::TAB_PROTECTION_SCRIPT));
}

TEST_F(TabCommandsThroughBridge, TrackerHostIsRefusedAndCountedOnEveryCall) {
  // A tab is shown first so the empty log at the end proves that a blocked sync also does not hide
  // the tab already on screen.
  ASSERT_EQ(sync("shown", "https://site.test/"), "null");
  taken();
  const std::string rule(tovren::network_shield::TRACKER_HOSTS[0]);
  const auto before = shared_.shield->trackers_blocked.load();
  for (int i = 0; i < 2; ++i) {
    // The "cdn." subdomain shows that a host under a listed tracker domain is also refused. Both
    // attempts are counted, giving +2.
    EXPECT_EQ(sync("tab-2", "https://cdn." + rule + "/pixel.gif"),
              "error: Navigation blocked by Tovren Ad & Tracker Shield (" + rule + ")");
  }
  EXPECT_EQ(shared_.shield->trackers_blocked.load(), before + 2);
  EXPECT_EQ(taken(), Log{});
}

TEST_F(TabCommandsThroughBridge, TrackingParametersAreStrippedAndCountedAgainWhenUnchanged) {
  const auto before = shared_.shield->params_stripped.load();
  ASSERT_EQ(sync("t", "https://site.test/a?utm_source=mail&id=7"), "null");
  ASSERT_EQ(sync("t", "https://site.test/a?utm_source=mail&id=7"), "null");
  EXPECT_EQ(shared_.shield->params_stripped.load(), before + 2);
  // The second identical sync only moves, resizes and shows the view: the cleaned address did not
  // change, so no navigate is sent, yet the stripped parameter is counted again.
  EXPECT_EQ(taken(), (Log{"create tab_wv_t https://site.test/a?id=7 0,0 800x600", "tab_wv_t show", "tab_wv_t move 0,0",
                          "tab_wv_t resize 800x600", "tab_wv_t show"}));
}

// A repeated address is not checked again but counted again; what it is remembered from goes
// with the tab.
TEST_F(TabCommandsThroughBridge, RepeatedAddressesCountLikeFreshChecks) {
  const auto before = shared_.shield->params_stripped.load();
  ASSERT_EQ(sync("t", "https://site.test/a?utm_source=mail&fbclid=1&id=7"), "null");  // 2 stripped
  ASSERT_EQ(sync("t", "https://site.test/a?utm_source=mail&fbclid=1&id=7"), "null");  // 2 again
  // Trace of the counter: 2 + 2 + 1 + 0 + 0 = 5 stripped parameters over the five calls.
  ASSERT_EQ(sync("t", "https://site.test/a?gclid=9&id=7"), "null");                   // another source, same page: 1
  ASSERT_EQ(sync("t", "https://site.test/a?id=7"), "null");                           // nothing to strip
  ASSERT_EQ(sync("t", "https://site.test/a?id=7"), "null");
  EXPECT_EQ(shared_.shield->params_stripped.load(), before + 5);
  (void)taken();
  ASSERT_EQ(call("close_tab_webview", R"({"tabId":"t"})"), "null");
  ASSERT_EQ(sync("t", "https://site.test/a?id=7"), "null");
  auto log = taken();
  ASSERT_FALSE(log.empty());
  // The last entry is the show, so the entry before it must be a fresh create. Closing the tab
  // therefore dropped both its view and the remembered address.
  EXPECT_EQ(log[log.size() - 2], "create tab_wv_t https://site.test/a?id=7 0,0 800x600");
}

TEST_F(TabCommandsThroughBridge, BridgeRejectsIncompleteArgumentsBeforeAnythingRuns) {
  EXPECT_EQ(
      call("sync_tab_webview", R"({"bounds":{"tabId":"t","url":"https://a.test/","x":0,"y":0,"width":1,"height":1}})"),
      "error: invalid args `bounds` for command `sync_tab_webview`: missing field `visible`");
  EXPECT_EQ(call("close_tab_webview", "{}"),
            "error: invalid args `tabId` for command `close_tab_webview`: command close_tab_webview missing required "
            "key tabId");
  // Extra keys are ignored.
  EXPECT_EQ(
      call(
          "sync_tab_webview",
          R"({"bounds":{"tabId":"t","url":"https://a.test/","x":1.5,"y":0,"width":1,"height":1,"visible":false,"z":9}})"),
      "null");
  EXPECT_EQ(taken(), Log{});
}

TEST_F(TabCommandsThroughBridge, WipeAndTelemetryAnswers) {
  ASSERT_EQ(sync("a", "https://a.test/"), "null");
  ASSERT_EQ(sync("b", "https://b.test/"), "null");
  auto telemetry = Json::parse(call("get_native_telemetry"));
  EXPECT_EQ(telemetry["activeWebviews"], 2);
  EXPECT_EQ(telemetry["os"], "linux");
  // Reloading a tab that has no view still answers null rather than an error.
  EXPECT_EQ(call("reload_tab_webview", R"({"tabId":"nobody"})"), "null");
  EXPECT_EQ(call("hide_all_tab_webviews"), "null");
  EXPECT_EQ(call("nuke_browsing_session"), "null");
  EXPECT_EQ(Json::parse(call("get_native_telemetry"))["activeWebviews"], 0);
  // Exactly one wipe happened in this fixture, so the arena reports one zeroization, and the wipe
  // also took away both views.
  EXPECT_EQ(Json::parse(call("get_volatile_arena_status"))["zeroizationsCount"], 1);
}

TEST_F(TabCommandsThroughBridge, HistoryFindAndZoomReachTheTabsViewOnly) {
  ASSERT_EQ(sync("a", "https://a.test/"), "null");
  (void)taken();
  // Makes the headless shell answer every find with three matches.
  shell_.set_find_matches(3);
  EXPECT_EQ(call("go_back_tab_webview", R"({"tabId":"a"})"), "null");
  EXPECT_EQ(call("go_forward_tab_webview", R"({"tabId":"a"})"), "null");
  EXPECT_EQ(call("stop_tab_webview", R"({"tabId":"a"})"), "null");
  EXPECT_EQ(call("find_in_tab_webview", R"({"tabId":"a","text":"needle","backwards":true,"caseSensitive":false})"),
            "3");
  // An empty search text is sent as find-clear, which is why the log has two find-clear entries.
  EXPECT_EQ(call("find_in_tab_webview", R"({"tabId":"a","text":"","backwards":false,"caseSensitive":false})"), "0")
      << "an empty text clears the highlights";
  EXPECT_EQ(call("clear_find_tab_webview", R"({"tabId":"a"})"), "null");
  EXPECT_EQ(call("zoom_tab_webview", R"({"tabId":"a","level":9})"), "null");
  EXPECT_EQ(call("zoom_tab_webview", R"({"tabId":"a","level":1.25})"), "null");
  // Zoom level 9 reaches the view as 5, so the level is capped before it is sent, while 1.25
  // passes unchanged.
  EXPECT_EQ(taken(), (Log{"tab_wv_a go-back", "tab_wv_a go-forward", "tab_wv_a stop", "tab_wv_a find needle backwards",
                          "tab_wv_a find-clear", "tab_wv_a find-clear", "tab_wv_a zoom 5", "tab_wv_a zoom 1.25"}));
  // A tab without a view: nothing happens, and find answers no match.
  EXPECT_EQ(call("go_back_tab_webview", R"({"tabId":"nobody"})"), "null");
  EXPECT_EQ(call("find_in_tab_webview", R"({"tabId":"nobody","text":"x","backwards":false,"caseSensitive":true})"),
            "0");
  EXPECT_EQ(taken(), Log{});
  // Argument rules as for every command.
  EXPECT_EQ(call("find_in_tab_webview", R"({"tabId":"a","text":"x","backwards":"yes","caseSensitive":true})"),
            "error: invalid args `backwards` for command `find_in_tab_webview`: invalid type: string \"yes\", "
            "expected a boolean");
  EXPECT_EQ(call("zoom_tab_webview", R"({"tabId":"a"})"),
            "error: invalid args `level` for command `zoom_tab_webview`: command zoom_tab_webview missing required key "
            "level");
  // Permission answers and download cancels go to the shell by id, without any tab.
  EXPECT_EQ(call("answer_permission_request", R"({"id":"perm-1","allow":true})"), "null");
  EXPECT_EQ(call("cancel_download", R"({"id":"dl-1"})"), "null");
  EXPECT_EQ(taken(), (Log{"permission perm-1 allow", "cancel-download dl-1"}));
  // A file the browser's page made: saved under its name's last segment; anything else refused.
  EXPECT_EQ(call("save_page_download", R"({"url":"blob:tovren://app/5e1","fileName":"../tovren-qr.svg"})"),
            R"("dl-1")");
  EXPECT_EQ(call("save_page_download", R"({"url":"https://example.test/a","fileName":"a.txt"})"),
            "error: Invalid download address: only a file made by this page can be saved");
  // Trimming the blanks and dropping the dots leaves nothing, so the name is refused.
  EXPECT_EQ(call("save_page_download", R"({"url":"blob:tovren://app/5e1","fileName":" .. "})"),
            "error: Invalid file name: empty once its folders and dots are removed");
  EXPECT_EQ(taken(), (Log{"save-download blob:tovren://app/5e1 tovren-qr.svg"}));
}

TEST_F(TabCommandsThroughBridge, OnlyWebAddressesAndSaneBoundsReachATab) {
  ASSERT_EQ(sync("shown", "https://a.test/"), "null");
  (void)taken();
  // Taking the counter text before and after proves that refused addresses move no shield counter.
  const auto counters = call("get_network_shield_status");
  struct Row {
    const char* url;
    const char* why;
  } refused[] = {
      {"javascript:alert(1)", "a script would run in whatever the tab shows"},
      {"data:text/html,<script>alert(1)</script>", "a document of its own making"},
      {"view-source:https://a.test/", "not a page"},
      {"file:///etc/passwd", "local files"},
      {"tovren://app/", "the browser's own pages hold the bridge"},
      {"TOVREN://app/settings", "in any case"},
      {" file:///etc/passwd", "behind a blank"},
  };
  for (const auto& row : refused) {
    // `rfind(..., 0) == 0` checks that the error starts with the invalid-URL prefix; the text
    // after that prefix is not pinned.
    EXPECT_EQ(sync("t", row.url).rfind("error: Invalid URL: ", 0), 0u) << row.url << ": " << row.why;
  }
  EXPECT_EQ(taken(), Log{}) << "nothing hidden, created, moved or navigated";
  EXPECT_EQ(call("get_network_shield_status"), counters) << "nothing counted";
  // Host names with a port are addresses, not schemes; about:blank is allowed.
  EXPECT_EQ(sync("t", "localhost:8080/x"), "null");
  EXPECT_EQ(sync("u", "about:blank"), "null");

  // A negative width, an overflowing exponent and a width just past 100000 are all refused as bad
  // bounds.
  for (const char* bad : {"-1", "1e300", "100001"}) {
    const std::string args = std::string(R"({"bounds":{"tabId":"t","url":"https://a.test/","x":0,"y":0,"width":)") +
                             bad + R"(,"height":10,"visible":true}})";
    EXPECT_EQ(call("sync_tab_webview", args).rfind("error: invalid args `bounds` for command `sync_tab_webview`: ", 0),
              0u)
        << bad;
  }
}

// The user's exceptions: the whole list in, the list as kept (one entry per site) out; the
// guard and the counters leave the excepted sites alone until the list changes again.
TEST_F(TabCommandsThroughBridge, ShieldExceptionsLetTheirSitesLoadUncleanedAndUncounted) {
  // The list is normalised: the address with a scheme, a www prefix and a path, and the pay
  // subdomain, both reduce to "shop.test" and are kept once. "x y" is not a host and is dropped.
  EXPECT_EQ(call("set_shield_exceptions", R"({"sites":["https://www.shop.test/login","pay.shop.test","x y"]})"),
            R"(["shop.test"])");
  // One non-string element refuses the whole call, and a bare string in place of a list is refused
  // too; neither call changes the stored list.
  EXPECT_EQ(call("set_shield_exceptions", R"({"sites":["shop.test",7]})"),
            "error: invalid args `sites` for command `set_shield_exceptions`: expected a sequence of strings");
  EXPECT_EQ(call("set_shield_exceptions", R"({"sites":"shop.test"})").rfind("error: invalid args `sites`", 0), 0u);
  EXPECT_EQ(shared_.shield_exceptions->sites(), std::vector<std::string>{"shop.test"})
      << "a refused call changes nothing";

  const std::string counters = call("get_network_shield_status");
  const std::string rule(tovren::network_shield::TRACKER_HOSTS[0]);
  ASSERT_EQ(sync("t", "https://cart.shop.test/a?utm_source=mail&id=7"), "null");
  ASSERT_EQ(sync("t", "https://cart.shop.test/a?utm_source=mail&id=7"), "null");
  // The excepted page is created with its tracking parameter intact, and the counters below stay
  // unchanged.
  EXPECT_EQ(taken().front(), "create tab_wv_t https://cart.shop.test/a?utm_source=mail&id=7 0,0 800x600");
  EXPECT_EQ(call("get_network_shield_status"), counters) << "excepted pages move no counter";

  // A page of the excepted site may pass through a tracker host (a sign-in redirect); a page of
  // another site may not, and a typed tracker address is refused whatever the tab shows.
  tovren::tabs::TabEventRouter router(shell_, *shared_.state, tovren::app::tab_services(shared_));
  using Action = tovren::shell::NavigationDecision::Action;
  // The router is asked directly, as if the page in the excepted tab followed a link to the
  // tracker host; that navigation is allowed.
  EXPECT_EQ(router.page_navigation("tab_wv_t", "https://" + rule + "/r?utm_source=x").action, Action::Allow);
  // A typed address to the same tracker host is still refused, even though the tab shows an
  // excepted site.
  EXPECT_EQ(sync("t", "https://" + rule + "/"),
            "error: Navigation blocked by Tovren Ad & Tracker Shield (" + rule + ")");
  ASSERT_EQ(sync("o", "https://other.test/"), "null");
  EXPECT_EQ(router.page_navigation("tab_wv_o", "https://" + rule + "/").action, Action::Refuse);
  EXPECT_EQ(router.page_navigation("tab_wv_o", "https://cart.shop.test/?gclid=1").action, Action::Allow)
      << "a link into an excepted site keeps its parameters";

  // Turned back on: the same placement is checked afresh, cleaned and counted.
  EXPECT_EQ(call("set_shield_exceptions", R"({"sites":[]})"), "[]");
  const auto stripped = shared_.shield->params_stripped.load();
  taken();
  ASSERT_EQ(sync("t", "https://cart.shop.test/a?utm_source=mail&id=7"), "null");
  // The view still holds the uncleaned address, so the now-cleaned address differs and the tab is
  // sent a navigate rather than only placed.
  EXPECT_EQ(shared_.shield->params_stripped.load(), stripped + 1);
  const Log log = taken();
  EXPECT_NE(std::find(log.begin(), log.end(), "tab_wv_t navigate https://cart.shop.test/a?id=7"), log.end());
}

// An address handed over by another program starts loading before the page asks for its tab:
// in the view that tab gets (the same cleaned address and script), and the look ahead counts
// nothing; what the guard refuses is not loaded ahead at all.
TEST_F(TabCommandsThroughBridge, LauncherTabIsTheViewItsTabGetsAndCountsNothing) {
  // `launcher_tab` prepares a view for an address before any tab asks for it. It returns an empty
  // value for addresses the guard refuses.
  tovren::tabs::TabEventRouter router(shell_, *shared_.state, tovren::app::tab_services(shared_));
  const std::string counters = call("get_network_shield_status");
  const std::string rule(tovren::network_shield::TRACKER_HOSTS[0]);
  auto ahead = router.launcher_tab("https://site.test/a?utm_source=mail&id=7");
  EXPECT_FALSE(router.launcher_tab("https://" + rule + "/x"));
  EXPECT_FALSE(router.launcher_tab("file:///etc/passwd"));
  // Looking ahead, including the two refusals, moves no counter.
  EXPECT_EQ(call("get_network_shield_status"), counters);

  ASSERT_TRUE(ahead);
  // The prepared address is already cleaned the same way a tab's sync would clean it.
  EXPECT_EQ(ahead->url, "https://site.test/a?id=7");
  const auto stripped = shared_.shield->params_stripped.load();
  ASSERT_EQ(sync("t", "https://site.test/a?utm_source=mail&id=7"), "null");
  EXPECT_EQ(shared_.shield->params_stripped.load(), stripped + 1) << "the tab's own placement counts as ever";
  EXPECT_EQ(taken().front(), "create tab_wv_t " + ahead->url + " 0,0 800x600");
  // The tab's created view uses the prepared address and the same init script, so the look-ahead
  // matches what the tab gets.
  EXPECT_EQ(shell_.init_script("tab_wv_t"), ahead->init_script);
}

// The tab's state tells the page which site its switch is for.
TEST_F(TabCommandsThroughBridge, TabStateNamesTheSite) {
  ASSERT_EQ(sync("t", "https://news.example.co.uk/"), "null");
  tovren::tabs::TabEventRouter router(shell_, *shared_.state, tovren::app::tab_services(shared_));
  tovren::shell::ViewState state;
  state.url = "https://news.example.co.uk/a";
  // Trace: the host news.example.co.uk is reported with the site "example.co.uk", keeping the
  // two-part suffix.
  router.state_changed("tab_wv_t", state);
  // A page without a host, such as about:blank, reports the site as null.
  state.url = "about:blank";
  router.state_changed("tab_wv_t", state);
  shell_.drain();
  const auto events = shell_.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].find(R"("site":"example.co.uk")"), std::string::npos) << events[0];
  EXPECT_NE(events[1].find(R"("site":null)"), std::string::npos) << events[1];
}

}  // namespace
