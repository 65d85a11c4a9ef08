// Web processes that end under the browser, on a real screen: the product's GTK shell,
// dispatcher, command table and event router under Xvfb, with tab pages from a loopback server.
//
// A tab's web process killed: the page is told the tab crashed, the dead view is gone, the other
// tab's page still answers, and placing the tab again brings its page back in a new view. The
// main view's web process killed: every tab view is closed, the browser's own page is back
// within a few seconds and its bridge answers, and the secret arena still holds what was stored
// before. The warm spare view's web process killed: the browser lives on, and the next tab
// opens as before.
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "desktop_harness.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "view_probe.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using tovren::shell::Shell;

// The browser page stand-in: keeps every event it is sent, in order.
constexpr const char* kMainPage = R"HTML(<!doctype html><meta charset="utf-8"><title>main</title>
<body style="margin:0;background:#00aa00"><script>
window.seen = [];
for (const name of ["tab_state", "tab_load_failed"]) {
  window.__TOVREN__.on(name, (data) => window.seen.push([name, data]));
}
</script>)HTML";

// How long any one wait may last. The test and its web processes run at low priority behind
// whatever else the machine is doing: at a load of 15-19 a small page took up to 15 s to show and
// the browser's own page 11 s to come back, so waits end on what they wait for, and only
// something that never happens runs into this.
constexpr auto kPatience = 90s;

// What a page keeps to tell its process apart, in MiB.
constexpr long kTabMarkMb = 200;
constexpr long kMainMarkMb = 400;

using desktop_harness::check;
using desktop_harness::failures;
using desktop_harness::on_ui;
using view_probe::evaluate;
using view_probe::main_view;
using view_probe::tab_views;
using view_probe::wait_until;

// ---- the process tree: this test is the browser's UI process ----

std::set<int> web_processes() {
  std::map<int, std::vector<int>> children;
  std::map<int, std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 > text.size()) continue;
    const int pid = std::atoi(name.c_str());
    names[pid] = text.substr(open + 1, close - open - 1);
    children[std::atoi(text.c_str() + close + 4)].push_back(pid);
  }
  std::set<int> out;
  std::vector<int> todo{static_cast<int>(getpid())};
  while (!todo.empty()) {
    const int p = todo.back();
    todo.pop_back();
    if (names[p].starts_with("WebKitWebProces")) out.insert(p);
    for (int c : children[p]) todo.push_back(c);
  }
  return out;
}

long resident_mb(int pid) {
  std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// The one web process holding more than `mb` MiB, if exactly one does. Views share no
// process, and the engine gives no view's process id: a page marks its own process by
// keeping a large block of memory, which none of the others come near.
std::optional<int> process_holding(long mb) {
  std::optional<int> found;
  for (int p : web_processes()) {
    if (resident_mb(p) <= mb) continue;
    if (found) return std::nullopt;
    found = p;
  }
  return found;
}

// ---- the window ----

// The tab view whose page has this title (views are found by what they show, not by order).
std::function<WebKitWebView*()> view_titled(const std::string& title) {
  return [title] {
    for (WebKitWebView* v : tab_views()) {
      const char* t = webkit_web_view_get_title(v);
      if (t != nullptr && title == t) return v;
    }
    return static_cast<WebKitWebView*>(nullptr);
  };
}

struct Driver {
  Shell& shell;
  tovren::shell::CallHandler handler;
  int port;

  std::string page(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  tovren::Result<std::string> call(const std::string& command, const Json& args) {
    return desktop_harness::call(shell, handler, command, args);
  }

  void place(const std::string& tab, const std::string& url) {
    Json bounds = {{"tabId", tab}, {"url", url},    {"x", 40},        {"y", 60},
                   {"width", 800}, {"height", 500}, {"visible", true}};
    auto r = call("sync_tab_webview", {{"bounds", bounds}});
    check(r.ok(), "sync_tab_webview " + tab + " " + url + (r.ok() ? "" : " (" + r.error() + ")"));
  }

  std::uint64_t active_webviews() {
    auto r = call("get_native_telemetry", Json::object());
    return r.ok() ? Json::parse(*r, nullptr, false).value("activeWebviews", std::uint64_t{999}) : 999;
  }

  Json events() { return Json::parse(evaluate(shell, main_view, "window.seen || null"), nullptr, false); }

  std::optional<Json> wait_event(const std::string& name, const std::function<bool(const Json&)>& pred,
                                 std::chrono::milliseconds limit = kPatience) {
    std::optional<Json> found;
    wait_until(
        [&] {
          Json all = events();
          if (!all.is_array()) return false;
          for (const auto& e : all) {
            if (e.is_array() && e.size() == 2 && e[0] == name && pred(e[1])) found = e[1];
          }
          return found.has_value();
        },
        limit);
    return found;
  }

  bool loaded(const std::string& tab, const std::string& title) {
    return wait_event("tab_state",
                      [&](const Json& e) {
                        return e.value("tabId", "") == tab && e.value("title", "") == title &&
                               !e.value("isLoading", true);
                      })
        .has_value();
  }
};

// Whether `pred` came true within the patience above.
bool eventually(const std::function<bool()>& pred) { return wait_until(pred, kPatience); }

std::chrono::milliseconds since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

void scenario(Driver& d) {
  // How long the main page takes to load and listen at the start is the yardstick for its
  // return after its process is killed: both start a web process and load the same page, at
  // whatever load the machine is under in this run.
  const auto started_at = std::chrono::steady_clock::now();
  if (!eventually([&] { return d.events().is_array(); })) {
    check(false, "the main page loads and listens");
    return;
  }
  const auto first_start = since(started_at);
  // Tab one's page keeps 200 MiB; later the main page keeps 400 MiB.
  d.place("tab-1", d.page("/one"));
  check(d.loaded("tab-1", "one"), "the first tab's page loads");
  d.place("tab-2", d.page("/two"));
  check(d.loaded("tab-2", "two"), "the second tab's page loads");
  std::optional<int> first;
  eventually([&] { return (first = process_holding(kTabMarkMb)).has_value(); });
  check(first.has_value(), "the first tab's web process is found");
  if (!first) return;
  std::set<int> others = web_processes();
  others.erase(*first);

  // 1. The first tab's web process is killed.
  ::kill(*first, SIGKILL);
  auto crashed = d.wait_event("tab_load_failed", [](const Json& e) { return e.value("kind", "") == "crashed"; });
  check(crashed.has_value() && crashed->value("tabId", "") == "tab-1" && crashed->value("url", "") == d.page("/one"),
        "the page is told that tab-1 crashed, with its address: " + (crashed ? crashed->dump() : "nothing"));
  check(eventually([&] { return on_ui(d.shell, [] { return tab_views().size(); }) == 1; }),
        "the dead view is closed, the other one stays");
  check(d.active_webviews() == 1, "only the living view is counted");
  check(eventually(
            [&] { return evaluate(d.shell, view_titled("two"), "document.title + ' ' + (1 + 1)") == "\"two 2\""; }),
        "the other tab's page still answers");
  {
    const std::set<int> now = web_processes();
    bool all = true;
    for (int p : others) all = all && now.contains(p);
    check(all, "every other web process lives on");
  }
  {
    int failed = 0;
    for (const auto& e : d.events()) failed += e.is_array() && e.size() == 2 && e[0] == "tab_load_failed";
    check(failed == 1, "nothing is said about the other tab");
  }

  // 2. Reload: placing the tab again creates a new view on the same address.
  d.place("tab-1", d.page("/one"));
  check(eventually([&] { return evaluate(d.shell, view_titled("one"), "document.title") == "\"one\""; }),
        "placing the crashed tab again brings its page back");
  check(on_ui(d.shell, [] { return tab_views().size(); }) == 2 && d.active_webviews() == 2,
        "in a new view beside the other tab's");

  // 3. The main view's web process is killed; the arena must outlive it.
  auto stored = d.call("lock_secret_in_ram", {{"key", "crash-test"}, {"value", "still here"}});
  check(stored.ok(), "a secret is stored in the arena");
  evaluate(d.shell, main_view, "window.mark = new Uint8Array(" + std::to_string(kMainMarkMb) + " << 20).fill(1); 0");
  std::optional<int> main_process;
  eventually([&] { return (main_process = process_holding(kMainMarkMb)).has_value(); });
  check(main_process.has_value(), "the main view's web process is found");
  if (!main_process) return;
  const auto killed_at = std::chrono::steady_clock::now();
  ::kill(*main_process, SIGKILL);
  const bool back = eventually([&] {
    auto seen = d.events();
    return seen.is_array() && seen.empty() && on_ui(d.shell, [] {
             const char* uri = webkit_web_view_get_uri(main_view());
             return uri != nullptr && std::string(uri) == "tovren://app/";
           });
  });
  // It loads again at once: a few seconds on an idle machine, and never far beyond the first
  // start of this same run (the load may rise between the two, hence the margin).
  const auto took = since(killed_at);
  const auto bound = std::max<std::chrono::milliseconds>(10s, 4 * first_start);
  check(back && took < bound, "the browser's own page is back in " + std::to_string(took.count()) +
                                  " ms (first start " + std::to_string(first_start.count()) + " ms)");
  check(on_ui(d.shell, [] { return tab_views().size(); }) == 0, "no tab view is left over the window");
  check(d.active_webviews() == 0, "and none is counted");
  evaluate(d.shell, main_view,
           "window.__TOVREN__.invoke('read_locked_secret', {key: 'crash-test'})"
           ".then((v) => { window.secret = v; }, (e) => { window.secret = 'error: ' + e; }); 0");
  std::string secret;
  eventually([&] { return (secret = evaluate(d.shell, main_view, "window.secret || null")) != "null"; });
  check(secret == "\"still here\"", "the new page reads the stored secret through the bridge: " + secret);

  // 4. Tabs work again from nothing.
  d.place("tab-3", d.page("/two"));
  check(d.loaded("tab-3", "two"), "a tab placed after that loads its page");

  // 5. The spare view's web process is killed. A new spare is made a second after a tab takes
  //    one; the main page and tab 3 then mark their processes, and the spare's is the one left.
  std::this_thread::sleep_for(2s);
  evaluate(d.shell, main_view, "window.mark = new Uint8Array(" + std::to_string(kMainMarkMb) + " << 20).fill(1); 0");
  evaluate(d.shell, view_titled("two"),
           "window.mark = new Uint8Array(" + std::to_string(kTabMarkMb) + " << 20).fill(1); 0");
  std::optional<int> spare;
  eventually([&] {
    const auto all = web_processes();
    std::vector<int> unmarked;
    for (int p : all) {
      if (resident_mb(p) < kTabMarkMb) unmarked.push_back(p);
    }
    if (all.size() == 3 && unmarked.size() == 1) spare = unmarked.front();
    return spare.has_value();
  });
  check(spare.has_value(), "the spare view's web process is found");
  if (!spare) return;
  ::kill(*spare, SIGKILL);
  std::this_thread::sleep_for(2s);
  check(eventually([&] { return evaluate(d.shell, view_titled("two"), "document.title") == "\"two\""; }),
        "the browser lives on: tab 3 answers");
  d.place("tab-4", d.page("/two"));
  check(d.loaded("tab-4", "two"), "and a new tab loads its page");
}

}  // namespace

int main() {
  const auto home = desktop_harness::fresh_home("tovren-crash-e2e");
  if (!home) return 2;
  const std::string& h = *home;

  httplib::Server server;
  auto html = [](const std::string& body) {
    return [body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "text/html"); };
  };
  server.Get("/one", html("<!doctype html><title>one</title><p>one<script>window.mark = new Uint8Array(" +
                          std::to_string(kTabMarkMb) + " << 20).fill(1);</script>"));
  server.Get("/two", html("<!doctype html><title>two</title><p>two"));
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread server_thread([&] { server.listen_after_bind(); });

  const auto assets = desktop_harness::own_pages(kMainPage);
  tovren::shell::WindowConfig config;

  std::thread driver;
  (void)tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(config, assets, [&](Shell& shell) {
      auto handler = attach(shell);
      driver = std::thread([&shell, handler, port, h] {
        Driver d{shell, handler, port};
        scenario(d);
        std::filesystem::remove_all(h);
        std::printf("%s (%d failed)\n", failures == 0 ? "PASSED" : "FAILED", failures);
        std::fflush(stdout);
        std::_Exit(failures == 0 ? 0 : 1);
      });
      return handler;
    });
  });
  return 3;
}
