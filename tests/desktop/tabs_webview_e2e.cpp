// Tab web views on a real screen: the product's GTK shell, dispatcher and command table,
// driven the way the browser page drives them (each call posted to the UI thread and handed
// to the page-call entry), with tab pages served from a loopback server. Run under Xvfb.
//
// Checks that a tab web view covers exactly the rectangle asked for (widget allocation and
// screen pixels), hides when asked, moves on a second placement without reloading its page,
// and that closing a tab clears the cookies of its own site from the shared profile, but
// neither another open tab's nor the browser page's stored data.
#include <httplib.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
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
using desktop_harness::check;
using desktop_harness::failures;
using desktop_harness::on_ui;
using tovren::shell::Shell;

// The main view's page: a known colour around the tab rectangle.
constexpr const char* kMainPage =
    R"HTML(<!doctype html><meta charset="utf-8"><title>main</title><body style="margin:0;background:#00aa00">)HTML";

// A tab page in magenta that counts its own loads across reloads of this tab.
constexpr const char* kCountingPage = R"HTML(<!doctype html><meta charset="utf-8"><title>loading</title>
<body style="margin:0;background:#ff00ff"><script>
const n = Number(sessionStorage.getItem("loads") || 0) + 1;
sessionStorage.setItem("loads", String(n));
document.title = "loads=" + n;
</script>)HTML";

struct Rgb {
  int r, g, b;
};

GtkWidget* main_window() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (gtk_widget_get_mapped(w) && GTK_IS_BIN(w) && GTK_IS_OVERLAY(gtk_bin_get_child(GTK_BIN(w)))) found = w;
  }
  g_list_free(tops);
  return found;
}

// The tab web views: every web view over the main window other than the main one.
std::vector<WebKitWebView*> tab_views() {
  std::vector<WebKitWebView*> out;
  GtkWidget* window = main_window();
  if (window == nullptr) return out;
  GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* main_view = gtk_bin_get_child(GTK_BIN(overlay));
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* l = children; l != nullptr; l = l->next) {
    if (l->data != main_view && WEBKIT_IS_WEB_VIEW(l->data)) out.push_back(WEBKIT_WEB_VIEW(l->data));
  }
  g_list_free(children);
  return out;
}

struct ViewState {
  bool exists = false;
  bool visible = false;
  GdkRectangle allocation{};  // relative to the window's client area
  int screen_x = 0;           // the client area's origin on the screen
  int screen_y = 0;
  std::string title;
  std::string uri;
};

// What the UI shows of the tab web view whose address contains `path`.
ViewState view_state(const std::string& path) {
  ViewState s;
  for (WebKitWebView* v : tab_views()) {
    const char* uri = webkit_web_view_get_uri(v);
    if (uri == nullptr || std::string(uri).find(path) == std::string::npos) continue;
    s.exists = true;
    s.uri = uri;
    s.visible = gtk_widget_get_visible(GTK_WIDGET(v));
    GtkWidget* window = main_window();
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(GTK_WIDGET(v), window, 0, 0, &x, &y);
    gtk_widget_get_allocation(GTK_WIDGET(v), &s.allocation);
    s.allocation.x = x;
    s.allocation.y = y;
    gdk_window_get_origin(gtk_widget_get_window(window), &s.screen_x, &s.screen_y);
    const char* title = webkit_web_view_get_title(v);
    s.title = title ? title : "";
  }
  return s;
}

// Polls `pred` on the UI thread until it holds or `limit` passes.
bool wait_for(Shell& shell, const std::function<bool()>& pred, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (on_ui(shell, pred)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// A screenshot of the whole screen as a binary PPM.
struct Screen {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;

  std::optional<Rgb> at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return Rgb{rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

std::optional<Screen> screenshot(const std::string& png_copy) {
  const std::string ppm = png_copy + ".ppm";
  if (std::system(("import -window root " + png_copy + " && convert " + png_copy + " " + ppm).c_str()) != 0) {
    return std::nullopt;
  }
  std::FILE* f = std::fopen(ppm.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  Screen s;
  int maxval = 0;
  if (std::fscanf(f, "P6 %d %d %d", &s.width, &s.height, &maxval) != 3 || maxval != 255) {
    std::fclose(f);
    return std::nullopt;
  }
  std::fgetc(f);  // the single blank after the header
  s.rgb.resize(static_cast<std::size_t>(s.width) * s.height * 3);
  const bool ok = std::fread(s.rgb.data(), 1, s.rgb.size(), f) == s.rgb.size();
  std::fclose(f);
  std::remove(ppm.c_str());
  if (!ok) return std::nullopt;
  return s;
}

bool is_magenta(std::optional<Rgb> c) { return c && c->r > 230 && c->g < 30 && c->b > 230; }

// Pixels just inside each edge of `r` are the tab page's; pixels just outside are not.
bool covers_exactly(const Screen& screen, int ox, int oy, GdkRectangle r) {
  const int x0 = ox + r.x;
  const int y0 = oy + r.y;
  const int x1 = x0 + r.width - 1;
  const int y1 = y0 + r.height - 1;
  const int mx = (x0 + x1) / 2;
  const int my = (y0 + y1) / 2;
  const std::pair<int, int> inside[] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {mx, my}};
  const std::pair<int, int> outside[] = {{x0 - 1, my}, {x1 + 1, my}, {mx, y0 - 1}, {mx, y1 + 1}};
  bool ok = true;
  for (auto [x, y] : inside) {
    if (!is_magenta(screen.at(x, y))) {
      std::printf("     pixel %d,%d inside is not the tab page's\n", x, y);
      ok = false;
    }
  }
  for (auto [x, y] : outside) {
    if (is_magenta(screen.at(x, y))) {
      std::printf("     pixel %d,%d outside shows the tab page\n", x, y);
      ok = false;
    }
  }
  return ok;
}

struct Driver {
  Shell& shell;
  tovren::shell::CallHandler handler;
  int port;
  std::string shots_dir;

  // One call as the page makes it: posted to the UI thread, answered on any thread.
  tovren::Result<std::string> call(const std::string& command, const nlohmann::json& args) {
    return desktop_harness::call(shell, handler, command, args);
  }

  nlohmann::json bounds(const std::string& tab, const std::string& path, int x, int y, int w, int h,
                        bool visible = true, const std::string& host = "127.0.0.1") const {
    return {{"bounds",
             {{"tabId", tab},
              {"url", "http://" + host + ":" + std::to_string(port) + path},
              {"x", x},
              {"y", y},
              {"width", w},
              {"height", h},
              {"visible", visible}}}};
  }

  void expect_null(const std::string& command, const nlohmann::json& args, const std::string& what) {
    auto r = call(command, args);
    check(r.ok() && *r == "null", what + (r.ok() ? " (answer " + *r + ")" : " (error " + r.error() + ")"));
  }

  // The allocation and the screen both show the tab page exactly over `want`.
  void expect_over(const std::string& path, GdkRectangle want, const std::string& shot, const std::string& what) {
    const bool placed = wait_for(shell, [&] {
      auto s = view_state(path);
      return s.exists && s.visible && s.allocation.x == want.x && s.allocation.y == want.y &&
             s.allocation.width == want.width && s.allocation.height == want.height;
    });
    auto s = on_ui(shell, [&] { return view_state(path); });
    check(placed, what + ": allocation " + std::to_string(s.allocation.x) + "," + std::to_string(s.allocation.y) + " " +
                      std::to_string(s.allocation.width) + "x" + std::to_string(s.allocation.height));
    // Painting follows the allocation; give the screen a moment to catch up.
    bool painted = false;
    for (int attempt = 0; attempt < 40 && !painted; ++attempt) {
      std::this_thread::sleep_for(150ms);
      auto screen = screenshot(shots_dir + "/" + shot + ".png");
      painted = screen && covers_exactly(*screen, s.screen_x, s.screen_y, want);
    }
    check(painted, what + ": the screen shows the tab page exactly there (" + shots_dir + "/" + shot + ".png)");
  }
};

void scenario(Driver& d, const std::function<int(const std::string&)>& hits,
              const std::function<std::optional<std::string>()>& last_cookie) {
  if (!wait_for(d.shell, [] { return main_window() != nullptr; })) {
    check(false, "the main window appears");
    return;
  }

  // 1. A tab web view over the rectangle the page asks for.
  d.expect_null("sync_tab_webview", d.bounds("tab-1", "/counter", 100, 120, 640, 400), "first sync answers null");
  check(wait_for(d.shell, [] { return view_state("/counter").title == "loads=1"; }), "the tab page loaded once");
  d.expect_over("/counter", {100, 120, 640, 400}, "1-placed", "first placement");

  // 2. Hidden on request, page kept.
  d.expect_null("hide_all_tab_webviews", nlohmann::json::object(), "hide_all answers null");
  check(wait_for(d.shell, [] { return !view_state("/counter").visible; }), "the tab web view is hidden");
  {
    bool gone = false;
    for (int attempt = 0; attempt < 20 && !gone; ++attempt) {
      std::this_thread::sleep_for(150ms);
      auto screen = screenshot(d.shots_dir + "/2-hidden.png");
      auto s = on_ui(d.shell, [] { return view_state("/counter"); });
      gone = screen && !is_magenta(screen->at(s.screen_x + 420, s.screen_y + 320));
    }
    check(gone, "the screen no longer shows the tab page");
  }

  // 3. A second sync at new bounds moves it and shows it again, without reloading.
  d.expect_null("sync_tab_webview", d.bounds("tab-1", "/counter", 260, 180, 500, 300), "second sync answers null");
  d.expect_over("/counter", {260, 180, 500, 300}, "3-moved", "second placement");
  std::this_thread::sleep_for(300ms);
  auto title = on_ui(d.shell, [] { return view_state("/counter").title; });
  check(title == "loads=1", "the page was not reloaded (title " + title + ")");
  check(hits("/counter") == 1, "the server saw the page once (" + std::to_string(hits("/counter")) + ")");

  // 4. Reload does reload: the counter proves it can tell.
  d.expect_null("reload_tab_webview", {{"tabId", "tab-1"}}, "reload answers null");
  check(wait_for(d.shell, [] { return view_state("/counter").title == "loads=2"; }), "reload loads the page again");

  // 5. A cookie set by a tab page is gone after that tab is closed; the cookie of a site another
  //    tab still shows and the browser page's own stored data are not. Tab 1 stays open on
  //    127.0.0.1 with a cookie of its own; the closing tab is on localhost, another site.
  d.expect_null("sync_tab_webview", d.bounds("tab-1", "/keep-cookie", 100, 120, 640, 400), "tab 1 sets a cookie");
  check(wait_for(d.shell, [] { return view_state("/keep-cookie").title == "kept"; }), "tab 1's cookie page loaded");
  const auto main_view = [] { return view_probe::main_view(); };
  view_probe::evaluate(d.shell, main_view, "localStorage.setItem('own-setting', 'kept'), 1");
  d.expect_null("sync_tab_webview", d.bounds("tab-2", "/set-cookie", 100, 120, 640, 400, true, "localhost"),
                "cookie tab opens");
  check(wait_for(d.shell, [] { return view_state("/set-cookie").title == "cookie set"; }), "the cookie page loaded");
  d.expect_null("sync_tab_webview", d.bounds("tab-2", "/echo-cookie?1", 100, 120, 640, 400, true, "localhost"),
                "cookie tab navigates");
  check(wait_for(d.shell, [] { return view_state("/echo-cookie?1").title == "echo"; }), "the echo page loaded");
  auto before = last_cookie();
  check(before && before->find("probe=alive") != std::string::npos,
        "the tab sends its cookie before the close (" + before.value_or("none") + ")");
  // The closing tab's view is watched until the last reference to it is dropped.
  static std::atomic<bool> finalized{false};
  on_ui(d.shell, [] {
    for (WebKitWebView* v : tab_views()) {
      const char* uri = webkit_web_view_get_uri(v);
      if (uri != nullptr && std::string(uri).find("/echo-cookie?1") != std::string::npos) {
        g_object_weak_ref(
            G_OBJECT(v), +[](gpointer, GObject*) { finalized = true; }, nullptr);
      }
    }
    return 0;
  });
  d.expect_null("close_tab_webview", {{"tabId", "tab-2"}}, "close answers null");
  check(wait_for(d.shell, [] { return !view_state("/echo-cookie").exists; }), "the closed tab's web view is gone");
  check(wait_for(d.shell, [] { return finalized.load(); }), "and freed: nothing keeps a reference to it");
  // The clear runs in the engine's network process; give it a moment before asking again.
  std::this_thread::sleep_for(1500ms);
  d.expect_null("sync_tab_webview", d.bounds("tab-3", "/echo-cookie?2", 100, 120, 640, 400, true, "localhost"),
                "a new tab opens");
  check(wait_for(d.shell, [] { return view_state("/echo-cookie?2").title == "echo"; }), "the new tab loaded");
  auto after = last_cookie();
  check(after && after->find("probe=alive") == std::string::npos,
        "the cookie is gone after close_tab_webview (" + after.value_or("none") + ")");
  d.expect_null("sync_tab_webview", d.bounds("tab-1", "/echo-cookie?3", 100, 120, 640, 400), "tab 1 navigates");
  check(wait_for(d.shell, [] { return view_state("/echo-cookie?3").title == "echo"; }), "tab 1's echo page loaded");
  auto kept = last_cookie();
  check(kept && kept->find("keep=alive") != std::string::npos,
        "the open tab's cookie survives another tab's close (" + kept.value_or("none") + ")");
  const auto setting = view_probe::evaluate(d.shell, main_view, "localStorage.getItem('own-setting')");
  check(setting == "\"kept\"", "the browser page's stored data survives a tab's close (" + setting + ")");

  // 6. The session wipe closes every tab web view.
  d.expect_null("nuke_browsing_session", nlohmann::json::object(), "nuke answers null");
  check(wait_for(d.shell, [] { return tab_views().empty(); }), "no tab web view is left after the wipe");
  auto telemetry = d.call("get_native_telemetry", nlohmann::json::object());
  check(telemetry.ok() && nlohmann::json::parse(*telemetry).value("activeWebviews", -1) == 0,
        "telemetry counts no tab web view");
}

}  // namespace

int main() {
  // Own profile folders, so nothing leaks between runs.
  const auto home = desktop_harness::fresh_home("tovren-tabs-e2e");
  if (!home) return 2;
  const std::string& h = *home;

  httplib::Server server;
  std::mutex mu;
  std::map<std::string, int> hits;
  std::optional<std::string> last_cookie;
  auto count = [&](const httplib::Request& req) {
    std::lock_guard lock(mu);
    ++hits[req.path];
  };
  server.Get("/counter", [&](const httplib::Request& req, httplib::Response& res) {
    count(req);
    res.set_content(kCountingPage, "text/html");
  });
  server.Get("/set-cookie", [&](const httplib::Request& req, httplib::Response& res) {
    count(req);
    res.set_header("Set-Cookie", "probe=alive; Path=/; Max-Age=3600");
    res.set_content("<!doctype html><title>cookie set</title><body style='background:#ff00ff'>", "text/html");
  });
  server.Get("/keep-cookie", [&](const httplib::Request& req, httplib::Response& res) {
    count(req);
    res.set_header("Set-Cookie", "keep=alive; Path=/; Max-Age=3600");
    res.set_content("<!doctype html><title>kept</title><body style='background:#ff00ff'>", "text/html");
  });
  server.Get("/echo-cookie", [&](const httplib::Request& req, httplib::Response& res) {
    count(req);
    {
      std::lock_guard lock(mu);
      last_cookie = req.has_header("Cookie") ? req.get_header_value("Cookie") : std::string();
    }
    res.set_content("<!doctype html><title>echo</title><body style='background:#ff00ff'>", "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread server_thread([&] { server.listen_after_bind(); });

  const auto assets = desktop_harness::own_pages(kMainPage);

  std::thread driver;
  (void)tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(tovren::shell::WindowConfig{}, assets, [&](Shell& shell) {
      auto handler = attach(shell);
      driver = std::thread([&shell, handler, port, h, &hits, &last_cookie, &mu] {
        Driver d{shell, handler, port, h};
        scenario(
            d,
            [&](const std::string& path) {
              std::lock_guard lock(mu);
              return hits[path];
            },
            [&]() {
              std::lock_guard lock(mu);
              return last_cookie;
            });
        std::printf("%s (%d failed)\n", failures == 0 ? "PASSED" : "FAILED", failures);
        std::fflush(stdout);
        // Ends the process from here: the shell and the worker pool need no orderly stop.
        std::_Exit(failures == 0 ? 0 : 1);
      });
      return handler;
    });
  });
  return 3;  // not reached unless the event loop ended early
}
