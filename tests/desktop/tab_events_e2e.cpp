// Tab web views that behave like a browser's, on a real screen: the product's GTK shell,
// dispatcher, command table and event router under Xvfb, with tab pages from loopback servers.
// The main view's page listens for every native event and keeps them; the checks read them
// back from it.
//
// Covers: address/title/history through events (link, script redirect), the engine's back and
// forward, target="_blank" as one open request, the guard on a page's own navigations (tracker
// host refused, tracking parameter stripped and counted), attachments saved without
// overwriting, a certificate failure that never runs the page, an unanswered permission
// denied, sub-resources of a listed host never sent, events never reaching a tab page, and the
// main view kept on the browser's own pages.
#include <httplib.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "desktop_harness.hpp"
#include "network_shield/network_shield.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "view_probe.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using tovren::shell::Shell;

// The browser page stand-in: keeps every event it is sent, in order.
// How long a wait for an event may last. The test and its web processes run at low priority
// behind whatever else the machine is doing, where a page can take 15 s and more to load, so
// waits end on the event itself and only one that never comes runs into this.
constexpr auto kPatience = 90s;

constexpr const char* kMainPage = R"HTML(<!doctype html><meta charset="utf-8"><title>main</title>
<body style="margin:0;background:#00aa00"><script>
window.seen = [];
for (const name of ["tab_state", "tab_load_failed", "open_request", "download", "permission_request",
                    "permission_settled"]) {
  window.__TOVREN__.on(name, (data) => window.seen.push([name, data]));
}
</script>)HTML";

using desktop_harness::check;
using desktop_harness::failures;
using desktop_harness::on_ui;
using view_probe::evaluate;
using view_probe::main_view;
using view_probe::RecordingProxy;
using view_probe::tab_view;
using view_probe::tab_views;
using view_probe::wait_until;

struct Driver {
  Shell& shell;
  tovren::shell::CallHandler handler;
  int port;
  int tls_port;
  std::string downloads;
  const RecordingProxy& proxy;

  // The shield's counters as the status command reports them.
  std::uint64_t counter(const char* name) {
    auto r = call("get_network_shield_status", Json::object());
    if (!r.ok()) return 0;
    return Json::parse(*r, nullptr, false).value(name, std::uint64_t{0});
  }

  std::string page(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  tovren::Result<std::string> call(const std::string& command, const Json& args) {
    return desktop_harness::call(shell, handler, command, args);
  }

  void open_tab(const std::string& tab, const std::string& url) {
    mark();
    Json bounds = {{"tabId", tab}, {"url", url},    {"x", 40},        {"y", 60},
                   {"width", 800}, {"height", 500}, {"visible", true}};
    auto r = call("sync_tab_webview", {{"bounds", bounds}});
    check(r.ok(), "sync_tab_webview " + url + (r.ok() ? "" : " (" + r.error() + ")"));
  }

  Json events() { return Json::parse(evaluate(shell, main_view, "window.seen || []"), nullptr, false); }

  // Events before this index are history: waits look at later ones only.
  std::size_t since = 0;
  void mark() {
    Json all = events();
    since = all.is_array() ? all.size() : 0;
  }

  // The latest event named `name` since the mark for which `pred` holds, waiting for it.
  std::optional<Json> wait_event(const std::string& name, const std::function<bool(const Json&)>& pred,
                                 std::chrono::milliseconds limit = kPatience) {
    std::optional<Json> found;
    wait_until(
        [&] {
          Json all = events();
          if (!all.is_array()) return false;
          for (std::size_t i = since; i < all.size(); ++i) {
            const auto& e = all[i];
            if (e.is_array() && e.size() == 2 && e[0] == name && pred(e[1])) found = e[1];
          }
          return found.has_value();
        },
        limit);
    return found;
  }

  int count_events(const std::string& name, const std::function<bool(const Json&)>& pred) {
    int n = 0;
    Json all = events();
    if (!all.is_array()) return 0;
    for (const auto& e : all) {
      if (e.is_array() && e.size() == 2 && e[0] == name && pred(e[1])) ++n;
    }
    return n;
  }

  std::string tab_eval(const std::string& script) { return evaluate(shell, tab_view, script); }
  void click(const std::string& id) {
    mark();
    const std::string r =
        tab_eval("(() => { const a = document.getElementById('" + id + "'); if (!a) return location.href + ' has no " +
                 id + "'; a.click(); return 'clicked'; })()");
    if (r != "\"clicked\"") std::printf("     click %s: %s\n", id.c_str(), r.c_str());
  }
};

bool url_is(const Json& e, const std::string& url) { return e.value("url", "") == url; }

void scenario(Driver& d) {
  if (!wait_until([&] { return d.events().is_array(); }, kPatience)) {
    check(false, "the main page loads and listens");
    return;
  }

  // 0. Addresses from the command line, given before the page listened: all of them, in order.
  {
    Json all;
    std::vector<std::string> opened;
    wait_until([&] {
      all = d.events();
      opened.clear();
      for (const auto& e : all) {
        if (e[0] == "open_request" && e[1].value("source", "") == "launcher") opened.push_back(e[1].value("url", ""));
      }
      return opened.size() >= 2;
    });
    check(opened == std::vector<std::string>{d.page("/first?a"), d.page("/first?b")},
          "the command line's addresses reach the page once it listens, in order");
    if (opened.size() != 2) std::printf("     events: %s\n", all.dump().c_str());
  }

  // 1. Links and script redirects move the tab; its state follows through events.
  d.open_tab("tab-1", d.page("/start"));
  auto first = d.wait_event("tab_state", [&](const Json& e) {
    return url_is(e, d.page("/start")) && e.value("title", "") == "start" && !e.value("isLoading", true);
  });
  check(first.has_value() && first->value("tabId", "") == "tab-1" && !first->value("canGoBack", true),
        "the first page's state arrives: " + (first ? first->dump() : std::string("none")));
  d.click("next");
  auto second = d.wait_event("tab_state", [&](const Json& e) {
    return url_is(e, d.page("/second")) && e.value("title", "") == "second" && e.value("canGoBack", false);
  });
  check(second.has_value(), "a link click updates url, title and canGoBack");
  d.mark();
  d.tab_eval("location.href = '/redirect-script'; 0");
  auto after_script = d.wait_event("tab_state", [&](const Json& e) {
    return url_is(e, d.page("/after-script")) && e.value("title", "") == "after script";
  });
  check(after_script.has_value(), "a script redirect updates url and title");

  // The record follows the page: placing the tab at the address it shows does not reload it.
  d.tab_eval("window.marker = 42; 0");
  d.open_tab("tab-1", d.page("/after-script"));
  std::this_thread::sleep_for(800ms);
  check(d.tab_eval("window.marker === 42") == "true", "a placement with the page's own address does not reload it");

  // 2. Back and forward use the engine's history: the page comes back scrolled where it was.
  d.open_tab("tab-1", d.page("/long"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/long")) && !e.value("isLoading", true); });
  d.tab_eval("window.scrollTo(0, 1500); 0");
  std::this_thread::sleep_for(300ms);
  d.click("away");
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/second")) && !e.value("isLoading", true); });
  d.mark();
  d.call("go_back_tab_webview", {{"tabId", "tab-1"}});
  auto back = d.wait_event("tab_state", [&](const Json& e) {
    return url_is(e, d.page("/long")) && e.value("canGoForward", false) && !e.value("isLoading", true);
  });
  check(back.has_value(), "go_back returns to the previous page with canGoForward");
  if (!back) std::printf("     events: %s\n", d.events().dump().c_str());
  std::this_thread::sleep_for(500ms);
  const std::string scroll = d.tab_eval("window.scrollY");
  check(std::atoi(scroll.c_str()) >= 1000, "the page keeps its scroll position (" + scroll + ")");
  d.mark();
  d.call("go_forward_tab_webview", {{"tabId", "tab-1"}});
  check(d.wait_event("tab_state",
                     [&](const Json& e) { return url_is(e, d.page("/second")) && e.value("canGoBack", false); })
            .has_value(),
        "go_forward returns to the later page");

  // 3. target="_blank" asks the browser page for one new tab; nothing opens by itself.
  d.open_tab("tab-1", d.page("/start"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/start")) && !e.value("isLoading", true); });
  d.click("blank");
  auto open = d.wait_event("open_request", [&](const Json& e) { return url_is(e, d.page("/popup")); });
  check(open.has_value() && open->value("source", "") == "page", "target=_blank becomes an open request from the page");
  std::this_thread::sleep_for(500ms);
  check(d.count_events("open_request", [&](const Json& e) { return url_is(e, d.page("/popup")); }) == 1,
        "exactly one open request");
  check(on_ui(d.shell, [] { return tab_views().size(); }) == 1, "no web view opened by itself");
  // A page that opens a window as it loads, with no gesture of the user.
  d.open_tab("tab-1", d.page("/opener"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/opener")) && !e.value("isLoading", true); });
  std::this_thread::sleep_for(800ms);
  check(d.count_events("open_request", [&](const Json& e) { return url_is(e, d.page("/popup?auto")); }) == 0,
        "a window.open without a gesture opens nothing");
  d.open_tab("tab-1", d.page("/start"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/start")) && !e.value("isLoading", true); });

  // 4. The guard covers the page's own navigations.
  const auto blocked_before = d.counter("trackersBlocked");
  d.click("track");
  auto refused = d.wait_event("tab_load_failed", [&](const Json& e) { return e.value("kind", "") == "blocked"; });
  check(refused.has_value() &&
            refused->value("message", "").find("Navigation blocked by Tovren Ad & Tracker Shield (") == 0,
        "a tracker link is refused with kind blocked and the guard's text: " + (refused ? refused->dump() : "none"));
  std::this_thread::sleep_for(500ms);
  check(d.tab_eval("location.pathname") == "\"/start\"", "the page stays where it was");
  check(d.counter("trackersBlocked") == blocked_before + 1, "the blocked counter moved by one");
  check(!d.proxy.saw("doubleclick.net"), "the tracker host never saw a request");
  const auto stripped_before = d.counter("paramsStripped");
  d.click("utm");
  auto landed = d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/landing?id=7")); });
  check(landed.has_value(), "a link with utm_source and id loads with only id");
  if (!landed) std::printf("     events: %s\n", d.events().dump().c_str());
  check(d.counter("paramsStripped") == stripped_before + 1, "the parameter counter moved by one");

  // 5. Sub-resources of a listed host never leave (the page's image went to the proxy or not).
  check(!d.proxy.saw("tracker.test"), "the listed host's image never reached its server");
  check(d.proxy.saw("allowed.test"), "an unlisted host's image did (the proxy works)");

  // 6. Attachments land in the download folder with their exact bytes, never overwriting.
  for (int round = 0; round < 2; ++round) {
    d.open_tab("tab-1", d.page("/start"));
    d.wait_event("tab_state",
                 [&](const Json& e) { return url_is(e, d.page("/start")) && !e.value("isLoading", true); });
    d.click("file");
    const std::string name = round == 0 ? "report.txt" : "report (1).txt";
    auto done = d.wait_event("download", [&](const Json& e) {
      return e.value("state", "") == "finished" && e.value("fileName", "") == name;
    });
    check(done.has_value() && done->value("tabId", "") == "tab-1", "download finished as " + name);
    std::ifstream in(d.downloads + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(bytes == std::string("exact\0bytes\n", 12), name + " holds the exact bytes");
  }
  {
    int parts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(d.downloads)) {
      if (entry.path().filename().string().ends_with(".part")) ++parts;
    }
    check(parts == 0, "no part file is left behind");
  }

  // 7. A certificate the system does not trust: a tls failure, and the page never runs.
  const std::string tls_url = "https://127.0.0.1:" + std::to_string(d.tls_port) + "/ran";
  d.open_tab("tab-2", tls_url);
  auto tls = d.wait_event("tab_load_failed", [&](const Json& e) { return e.value("kind", "") == "tls"; });
  check(tls.has_value() && tls->value("tabId", "") == "tab-2", "a self-signed server gives a tls failure");
  if (!tls) std::printf("     events: %s\n", d.events().dump().c_str());
  check(d.tab_eval("document.title") != "\"ran\"", "the untrusted page never ran");

  // 8. An unanswered permission request is denied.
  d.open_tab("tab-3", d.page("/geo"));
  auto asked = d.wait_event("permission_request", [&](const Json& e) { return e.value("kind", "") == "geolocation"; });
  check(asked.has_value() && asked->value("tabId", "") == "tab-3", "the geolocation request reaches the page");
  auto settled = d.wait_event("permission_settled", [&](const Json& e) { return !e.value("allowed", true); });
  check(settled.has_value(), "unanswered, it is settled as denied");
  check(wait_until([&] { return d.tab_eval("document.title").find("denied") != std::string::npos; }),
        "the page learns it was denied");

  // 9. Events never reach a tab page, and a tab page cannot reach the browser's own pages.
  d.open_tab("tab-4", d.page("/listen"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/listen")) && !e.value("isLoading", true); });
  check(d.tab_eval("typeof window.__TOVREN__") == "\"undefined\"", "a tab page has no bridge object");
  std::this_thread::sleep_for(500ms);
  check(d.tab_eval("window.got") == "0", "a tab page listening for events receives nothing");
  d.tab_eval("fetch('tovren://app/').then(() => { window.fetched = 'yes'; }, () => { window.fetched = 'no'; }); 0");
  check(wait_until([&] { return d.tab_eval("window.fetched") == "\"no\""; }), "a tab page cannot fetch tovren://app/");
  d.tab_eval("location.href = 'tovren://app/'; 0");
  std::this_thread::sleep_for(800ms);
  check(d.tab_eval("location.pathname") == "\"/listen\"", "a tab page cannot navigate to tovren://app/");

  // 11. A running download cancelled by the page: nothing stays in the download folder.
  d.open_tab("tab-5", d.page("/slow"));
  auto running = d.wait_event("download", [&](const Json& e) {
    return e.value("fileName", "") == "slow.bin" && e.value("state", "") == "running" && !e.value("path", "").empty();
  });
  check(running.has_value(), "a slow attachment is running");
  if (running) {
    check(d.call("cancel_download", {{"id", running->value("id", "")}}).ok(), "cancel_download answers");
    auto cancelled = d.wait_event("download", [&](const Json& e) {
      return e.value("id", "") == running->value("id", "") && e.value("state", "") == "cancelled";
    });
    check(cancelled.has_value(), "the download reports cancelled");
    bool left = false;
    for (const auto& entry : std::filesystem::directory_iterator(d.downloads)) {
      left = left || entry.path().filename().string().find("slow") != std::string::npos;
    }
    check(!left, "no file of the cancelled download is left (neither the name nor its part)");
  }

  // 12. A permission the user allows through the answer command reaches the engine as allowed.
  d.open_tab("tab-6", d.page("/geo"));
  auto ask = d.wait_event("permission_request", [&](const Json& e) { return e.value("tabId", "") == "tab-6"; });
  check(ask.has_value(), "the second geolocation request reaches the page");
  if (ask) {
    check(d.call("answer_permission_request", {{"id", ask->value("id", "")}, {"allow", true}}).ok(),
          "answer_permission_request answers");
    auto allowed = d.wait_event("permission_settled", [&](const Json& e) {
      return e.value("id", "") == ask->value("id", "") && e.value("allowed", false);
    });
    check(allowed.has_value(), "it is settled as allowed");
    // Without a location service the position may still fail, but never as denied (code 1).
    std::string title;
    wait_until([&] {
      title = d.tab_eval("document.title");
      return title != "\"asking\"";
    });
    check(title != "\"asking\"" && title != "\"denied:1\"", "the page is not denied (" + title + ")");
  }

  // 13. Find in page: match counts, the next match, clear; and zoom of the tab's page.
  d.open_tab("tab-7", d.page("/words"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/words")) && !e.value("isLoading", true); });
  auto find = [&](const std::string& text, bool backwards, bool case_sensitive) {
    auto r = d.call("find_in_tab_webview",
                    {{"tabId", "tab-7"}, {"text", text}, {"backwards", backwards}, {"caseSensitive", case_sensitive}});
    return r.ok() ? *r : "error: " + r.error();
  };
  check(find("apple", false, false) == "3", "three matches of apple");
  check(find("APPLE", false, false) == "3", "case-insensitive by default");
  check(find("APPLE", false, true) == "1", "one match of APPLE with case");
  check(find("plum", false, false) == "0", "no match of plum");
  check(find("apple", false, false) == "3" && find("apple", false, false) == "3", "next keeps the count");
  check(find("apple", true, false) == "3", "going back keeps the count");
  {
    auto none = d.call("find_in_tab_webview",
                       {{"tabId", "tab-none"}, {"text", "apple"}, {"backwards", false}, {"caseSensitive", false}});
    check(none.ok() && *none == "0", "an unknown tab has no matches");
  }
  check(d.call("clear_find_tab_webview", {{"tabId", "tab-7"}}).ok(), "clear_find_tab_webview answers");

  const std::string width = d.tab_eval("innerWidth");
  check(d.call("zoom_tab_webview", {{"tabId", "tab-7"}, {"level", 2}}).ok(), "zoom_tab_webview answers");
  check(wait_until([&] { return std::atoi(d.tab_eval("innerWidth").c_str()) * 2 == std::atoi(width.c_str()); }, 5s),
        "at 200 % the page is half as wide in its own pixels (" + width + " -> " + d.tab_eval("innerWidth") + ")");
  d.call("zoom_tab_webview", {{"tabId", "tab-7"}, {"level", 1}});
  check(wait_until([&] { return d.tab_eval("innerWidth") == width; }, 5s), "back at 100 %");
  // A closed tab's zoom goes with it: a tab opened later under the same id starts at 100 %.
  d.call("zoom_tab_webview", {{"tabId", "tab-7"}, {"level", 2}});
  wait_until([&] { return std::atoi(d.tab_eval("innerWidth").c_str()) * 2 == std::atoi(width.c_str()); }, 5s);
  d.call("close_tab_webview", {{"tabId", "tab-7"}});
  d.open_tab("tab-7", d.page("/words"));
  d.wait_event("tab_state", [&](const Json& e) { return url_is(e, d.page("/words")) && !e.value("isLoading", true); });
  check(d.tab_eval("innerWidth") == width,
        "a tab opened again after closing starts at 100 % (width " + d.tab_eval("innerWidth") + ")");

  // 14. The browser page's own downloads (exports it makes itself, handed to the engine as data:
  // addresses, as its text download helper does) land in the download folder too, with no tab.
  const std::pair<const char*, const char*> exports[] = {
      {"SKILL.md", "'data:text/markdown;charset=utf-8,' + encodeURIComponent('# Skill\\n')"},
      {"export.txt", "'data:text/plain,exported'"},
  };
  for (const auto& [name, href] : exports) {
    d.mark();
    evaluate(d.shell, main_view,
             std::string("(async () => { const a = document.createElement('a'); a.href = ") + href +
                 "; a.download = '" + name + "'; document.body.appendChild(a); a.click(); })(); 0");
    auto saved = d.wait_event("download", [&](const Json& e) {
      return e.value("fileName", "") == name && e.value("state", "") == "finished";
    });
    if (!saved) {
      for (const auto& e : d.events()) {
        if (e.is_array() && e.size() == 2 && e[0] == "download") std::printf("     %s\n", e[1].dump().c_str());
      }
    }
    check(saved.has_value() && saved->value("tabId", "x").empty(), std::string("the page's own ") + name + " is saved");
    std::ifstream in(d.downloads + "/" + name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check(bytes == (std::string_view(name) == "SKILL.md" ? "# Skill\n" : "exported"),
          std::string(name) + " holds the page's bytes (" + bytes + ")");
  }

  // 15. New tabs in quick succession: the second comes while the next spare view is still
  // starting and takes it; either way each loads its own page with Back disabled, and the page
  // never hears of the empty document the spare starts with.
  {
    d.open_tab("tab-a", d.page("/start?a"));
    const std::size_t since_a = d.since;
    std::this_thread::sleep_for(1100ms);  // the next spare is being made about now
    d.open_tab("tab-b", d.page("/start?b"));
    d.since = since_a;  // tab-a's page may have loaded already
    for (const char* tab : {"tab-a", "tab-b"}) {
      const std::string url = d.page(std::string("/start?") + tab[4]);
      auto loaded = d.wait_event("tab_state", [&](const Json& e) {
        return e.value("tabId", "") == tab && url_is(e, url) && e.value("title", "") == "start" &&
               !e.value("isLoading", true);
      });
      check(loaded.has_value() && !loaded->value("canGoBack", true),
            std::string(tab) + " loads its page with Back disabled: " + (loaded ? loaded->dump() : "none"));
    }
    const int strays = d.count_events("tab_state", [](const Json& e) {
      const std::string tab = e.value("tabId", "");
      return (tab == "tab-a" || tab == "tab-b") && e.value("url", "").rfind("http", 0) != 0;
    });
    check(strays == 0, "no tab state names an address other than the tabs' own (" + std::to_string(strays) + ")");
    for (const char* tab : {"tab-a", "tab-b"}) (void)d.call("close_tab_webview", {{"tabId", tab}});
  }

  // 10. The main view stays on the browser's own pages; a web address opens as a tab instead.
  // The start page comes back as a new document: its events start afresh.
  d.since = 0;
  evaluate(d.shell, main_view, "location.href = '" + d.page("/second") + "'; 0");
  auto moved = d.wait_event("open_request", [&](const Json& e) { return url_is(e, d.page("/second")); });
  check(moved.has_value(), "a web address in the main view becomes an open request");
  std::this_thread::sleep_for(500ms);
  const std::string main_uri = on_ui(d.shell, [] { return std::string(webkit_web_view_get_uri(main_view())); });
  check(main_uri.rfind("tovren://app/", 0) == 0, "the main view stays on its own page (" + main_uri + ")");
}

}  // namespace

int main() {
  const auto home = desktop_harness::fresh_home("tovren-events-e2e");
  if (!home) return 2;
  const std::string& h = *home;
  const std::string downloads = h + "/downloads";

  RecordingProxy proxy;
  httplib::Server server;
  auto html = [](const std::string& body) {
    return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/html"); };
  };
  server.Get("/start", html(R"(<!doctype html><title>start</title><body>
<a id=next href="/second">next</a> <a id=blank target=_blank href="/popup">pop</a>
<a id=track href="http://doubleclick.net/ad">ad</a> <a id=utm href="/landing?utm_source=news&id=7">utm</a>
<a id=file href="/file">file</a>
<img src="http://tracker.test/pixel.png"> <img src="http://allowed.test/pixel.png">)"));
  server.Get("/second", html("<!doctype html><title>second</title><p>second"));
  server.Get("/redirect-script",
             html("<!doctype html><title>redirecting</title><script>location.href='/after-script'</script>"));
  server.Get("/after-script", html("<!doctype html><title>after script</title>"));
  server.Get("/opener", html("<!doctype html><title>opener</title><script>window.open('/popup?auto')</script>"));
  server.Get("/popup", html("<!doctype html><title>popup</title>"));
  server.Get("/landing", html("<!doctype html><title>landing</title>"));
  server.Get(
      "/long",
      html("<!doctype html><title>long</title><div style='height:5000px'><a id=away href='/second'>away</a></div>"));
  server.Get("/geo", html(R"(<!doctype html><title>asking</title><script>
navigator.geolocation.getCurrentPosition(() => { document.title = "allowed"; },
                                         (e) => { document.title = "denied:" + e.code; });
</script>)"));
  server.Get("/listen", html(R"(<!doctype html><title>listen</title><script>
window.got = 0;
for (const name of ["tab_state", "open_request", "download"]) {
  try { window.__TOVREN__.on(name, () => { window.got++; }); } catch (e) {}
}
</script>)"));
  server.Get("/words", html("<!doctype html><title>words</title><p>apple APPLE, pear-less Apple</p>"));
  // 20 MB in small pieces, slowly: still running when the page cancels it.
  server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"slow.bin\"");
    res.set_content_provider(
        20 << 20, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          const std::string piece(16 << 10, 'x');
          std::this_thread::sleep_for(50ms);
          return sink.write(piece.data(), std::min<std::size_t>(piece.size(), (20 << 20) - offset));
        });
  });
  server.Get("/file", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Disposition", "attachment; filename=\"report.txt\"");
    res.set_content(std::string("exact\0bytes\n", 12), "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread server_thread([&] { server.listen_after_bind(); });

  // A self-signed https server: its certificate is made for this run.
  const std::string cert = h + "/cert.pem";
  const std::string key = h + "/key.pem";
  const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                           " -out " + cert + " >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) return 2;
  httplib::SSLServer tls_server(cert.c_str(), key.c_str());
  // The server hangs up on a handshake not finished within its read time-out (5 s by default,
  // counted from the connection). On a loaded machine the engine's network process can be slower
  // than that, and the hang-up turns the certificate failure under test into a dropped
  // connection (kind "network").
  tls_server.set_read_timeout(60, 0);
  tls_server.set_write_timeout(60, 0);
  tls_server.Get("/ran", html("<!doctype html><title>waiting</title><script>document.title='ran'</script>"));
  const int tls_port = tls_server.bind_to_any_port("127.0.0.1");
  std::thread tls_thread([&] { tls_server.listen_after_bind(); });

  auto assets = [](std::string_view path) -> std::optional<tovren::shell::ServedFile> {
    if (path == "/" || path == "/index.html") return tovren::shell::ServedFile{kMainPage, "text/html"};
    return tovren::shell::ServedFile{"<!doctype html><title>asset</title>", "text/html"};
  };
  tovren::shell::WindowConfig config;
  config.download_dir = downloads;
  view_probe::route_through(config, proxy);
  config.permission_timeout_ms = 4000;
  config.open_at_start = {"http://127.0.0.1:" + std::to_string(port) + "/first?a",
                          "http://127.0.0.1:" + std::to_string(port) + "/first?b"};

  std::thread driver;
  (void)tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(config, assets, [&](Shell& shell) {
      auto handler = attach(shell);
      driver = std::thread([&shell, handler, port, tls_port, downloads, &proxy] {
        Driver d{shell, handler, port, tls_port, downloads, proxy};
        scenario(d);
        std::printf("%s (%d failed)\n", failures == 0 ? "PASSED" : "FAILED", failures);
        std::fflush(stdout);
        std::_Exit(failures == 0 ? 0 : 1);
      });
      return handler;
    });
  });
  return 3;
}
