// What the tab web views report, through the event router: the guard on a page's own
// navigations, the record following the page, and the events the browser page gets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tab_fixture.hpp"

namespace tovren::tabs::testing {
namespace {

using Action = shell::NavigationDecision::Action;

class PageEvents : public TabFixture {
 protected:
  PageEvents() : router_(shell_, registry_, services_) {}

  // The events sent so far, as {name, data}.
  // Key order is part of the record: the parse keeps it.
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events() const {
    std::vector<std::pair<std::string, nlohmann::ordered_json>> out;
    for (const auto& line : shell_.events()) {
      auto space = line.find(' ');
      out.emplace_back(line.substr(0, space), nlohmann::ordered_json::parse(line.substr(space + 1)));
    }
    return out;
  }

  TabEventRouter router_;
};

TEST_F(PageEvents, PageNavigationsMeetTheGuard) {
  ASSERT_TRUE(sync("tab-1", "https://a.test/", 0, 0, 10, 10).ok());
  const std::string label = tab_webview_label("tab-1");
  struct Row {
    const char* url;
    Action action;
    const char* instead;
    const char* why;
  } rows[] = {
      {"https://b.test/page", Action::Allow, "", "an ordinary web page"},
      {"http://b.test/", Action::Allow, "", "plain http is a web page too"},
      {"https://b.test/?utm_source=x", Action::LoadInstead, "https://b.test/", "tracking parameters are stripped"},
      {"https://tracker.test/", Action::Refuse, "", "tracker hosts never load"},
      {"file:///etc/passwd", Action::Refuse, "", "no local files in a tab"},
      {"tovren://app/", Action::Refuse, "", "never the browser's own pages"},
      {"data:text/html,hi", Action::Refuse, "", "data: documents only inside frames"},
      {"about:blank", Action::Refuse, "", "no blank top-level pages by the page itself"},
      {"not a url", Action::Refuse, "", "what does not parse does not load"},
  };
  for (const auto& row : rows) {
    auto decision = router_.page_navigation(label, row.url);
    EXPECT_EQ(decision.action, row.action) << row.url << ": " << row.why;
    EXPECT_EQ(decision.url, row.instead) << row.url << ": " << row.why;
  }
  // Only the tracker refusal tells the page, with the guard's text and the tab's own id.
  auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "tab_load_failed");
  EXPECT_EQ(got[0].second.dump(), R"({"tabId":"tab-1","url":"https://tracker.test/","kind":"blocked",)"
                                  R"x("message":"Navigation blocked by Tovren Ad & Tracker Shield (tracker.test)"})x");
  EXPECT_EQ(blocked_.load(), 1);
}

TEST_F(PageEvents, TheRecordFollowsThePage) {
  ASSERT_TRUE(sync("tab-1", "https://a.test/", 0, 0, 10, 10).ok());
  (void)taken();
  router_.committed(tab_webview_label("tab-1"), "https://a.test/next");
  // The page sends the address the view already shows: the view moves, nothing reloads.
  ASSERT_TRUE(sync("tab-1", "https://a.test/next", 5, 5, 10, 10).ok());
  for (const auto& line : taken()) EXPECT_EQ(line.find("navigate"), std::string::npos) << line;
  // The first address again is a navigation back there.
  ASSERT_TRUE(sync("tab-1", "https://a.test/", 5, 5, 10, 10).ok());
  bool navigated = false;
  for (const auto& line : taken()) navigated = navigated || line == "tab_wv_tab-1 navigate https://a.test/";
  EXPECT_TRUE(navigated);
  // A view that is not registered follows nothing.
  router_.committed("tab_wv_other", "https://x.test/");
  EXPECT_FALSE(registry_.url_of("tab_wv_other").has_value());
}

TEST_F(PageEvents, EventsCarryThePagesTabIdAndTheirFields) {
  ASSERT_TRUE(sync("tab 7", "https://a.test/", 0, 0, 10, 10).ok());
  const std::string label = tab_webview_label("tab 7");
  router_.state_changed(label, {"https://a.test/", "A", true, 0.5, true, false});
  router_.open_request(label, "https://b.test/x");
  router_.open_request(label, "javascript:alert(1)");  // not a web address: dropped
  shell::DownloadInfo download{
      "dl-1", label, "https://a.test/f", "f.txt", "/d/f.txt", 3, 10, shell::DownloadInfo::State::Running};
  router_.download(download);
  download.label = std::string(shell::kMainLabel);
  download.state = shell::DownloadInfo::State::Finished;
  router_.download(download);
  router_.permission_request({"perm-1", label, "https://a.test", "geolocation"});
  router_.permission_settled("perm-1", false);
  auto got = events();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].second.dump(),
            R"({"tabId":"tab 7","url":"https://a.test/","title":"A","isLoading":true,"progress":0.5,)"
            R"("canGoBack":true,"canGoForward":false})");
  EXPECT_EQ(got[1].second.dump(), R"({"url":"https://b.test/x","source":"page"})");
  EXPECT_EQ(got[2].second.dump(),
            R"({"id":"dl-1","tabId":"tab 7","url":"https://a.test/f","fileName":"f.txt","path":"/d/f.txt",)"
            R"("receivedBytes":3,"totalBytes":10,"state":"running"})");
  EXPECT_EQ(got[3].second["tabId"], "") << "the browser's own downloads belong to no tab";
  EXPECT_EQ(got[3].second["state"], "finished");
  EXPECT_EQ(got[4].first, "permission_request");
  EXPECT_EQ(got[4].second.dump(), R"({"id":"perm-1","tabId":"tab 7","origin":"https://a.test","kind":"geolocation"})");
  EXPECT_EQ(got[5].second.dump(), R"({"id":"perm-1","allowed":false})");
}

TEST_F(PageEvents, AViewWhoseProcessEndedIsForgottenWithItsTabId) {
  ASSERT_TRUE(sync("tab 7", "https://a.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("tab-8", "https://b.test/", 0, 0, 10, 10).ok());
  router_.view_crashed(tab_webview_label("tab 7"), "https://a.test/", "The page's process crashed.");
  auto got = events();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "tab_load_failed");
  // The page's own id, not the one the label was made from ("tab_7").
  EXPECT_EQ(got[0].second.dump(),
            R"({"tabId":"tab 7","url":"https://a.test/","kind":"crashed","message":"The page's process crashed."})");
  // The dead view is no longer counted nor remembered; the other tab keeps its entry.
  EXPECT_FALSE(registry_.url_of(tab_webview_label("tab 7")).has_value());
  EXPECT_EQ(registry_.url_of(tab_webview_label("tab-8")), "https://b.test/");
  EXPECT_EQ(get_native_telemetry(registry_).activeWebviews, 1u);

  // The interface itself lost its process: every tab starts again from nothing.
  router_.tab_views_dropped();
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_EQ(events().size(), 1u) << "nothing to tell a page that is loading again";
}

TEST(LauncherAddress, TakesWebAddressesAndHostNamesOnly) {
  struct Row {
    const char* in;
    const char* out;  // nullptr: skipped
    const char* why;
  } rows[] = {
      {"https://example.com/a?b=1", "https://example.com/a?b=1", "a web address as it is"},
      {"HTTP://Example.COM", "http://example.com/", "scheme and host in any case"},
      {"example.com", "https://example.com/", "a bare host name gets https"},
      {"example.com:8080/path?q#f", "https://example.com:8080/path?q#f", "port, path, query and fragment"},
      {"localhost", "https://localhost/", "a single-label host name"},
      {"file:///etc/passwd", nullptr, "no local files"},
      {"javascript:alert(1)", nullptr, "no scripts"},
      {"tovren://app/", nullptr, "not the browser's own pages"},
      {"data:text/html,x", nullptr, "no data documents"},
      {"ftp://example.com/", nullptr, "only http and https"},
      {"-x", nullptr, "an option is not a host"},
      {"exa mple.com", nullptr, "no blanks in a host name"},
      {"example.com:port", nullptr, "a port is digits"},
      {"", nullptr, "nothing"},
  };
  for (const auto& row : rows) {
    auto got = launcher_address(row.in);
    if (row.out == nullptr) {
      EXPECT_FALSE(got.has_value()) << row.in << ": " << row.why;
    } else {
      EXPECT_EQ(got.value_or("(skipped)"), row.out) << row.in << ": " << row.why;
    }
  }
}

}  // namespace
}  // namespace tovren::tabs::testing
