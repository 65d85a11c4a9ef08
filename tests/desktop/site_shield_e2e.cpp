// The shield turned off for one site, on a real screen: the product's GTK shell, dispatcher and
// command table under Xvfb, a loopback shop page whose image is on a test-only list entry, and a
// stand-in for the browser page that keeps the list of sites in its local storage and hands it
// over at start and on every change, as the browser page does.
//
// Two runs of the browser on one profile: the first turns the shield off for the shop's site
// and sees the image load and the protective script gone; the second (a restart) finds it
// still off, turns it back on and sees the image blocked again.
#include <httplib.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "desktop_harness.hpp"
#include "network_shield/network_shield.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "view_probe.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using desktop_harness::check;
using desktop_harness::failures;
using tovren::shell::Shell;
using view_probe::eval;
using view_probe::wait_until;

// The browser page stand-in: the list of sites lives in local storage.
constexpr const char* kMainPage = R"HTML(<!doctype html><meta charset="utf-8"><title>main</title>
<body><script>
window.seen = [];
window.__TOVREN__.on("tab_state", (data) => window.seen.push(data));
window.setSites = (sites) => {
  localStorage.setItem("sites", JSON.stringify(sites));
  return window.__TOVREN__.invoke("set_shield_exceptions", { sites });
};
window.__TOVREN__
  .invoke("set_shield_exceptions", { sites: JSON.parse(localStorage.getItem("sites") || "[]") })
  .then((kept) => { window.startAnswer = kept; });
</script>)HTML";

// The shop: an image from a listed host, and what the page sees of the machine.
constexpr const char* kShop = R"HTML(<!doctype html><title>loading</title><script>
const seen = navigator.hardwareConcurrency;
const img = new Image();
img.src = "http://tracker.test/pixel.png?" + Math.random();
document.title = "hc:" + seen;
</script>)HTML";

struct Driver {
  Shell& shell;
  tovren::shell::CallHandler handler;
  int port;
  const view_probe::RecordingProxy& proxy;

  std::string page(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  tovren::Result<std::string> call(const std::string& command, const Json& args) {
    return desktop_harness::call(shell, handler, command, args);
  }

  std::string status() {
    auto r = call("get_network_shield_status", Json::object());
    if (!r.ok()) return "";
    auto j = Json::parse(*r, nullptr, false);
    return std::to_string(j.value("trackersBlocked", 0)) + "/" + std::to_string(j.value("paramsStripped", 0));
  }

  void open_tab(const std::string& url) {
    Json bounds = {{"tabId", "shop"}, {"url", url},    {"x", 40},        {"y", 60},
                   {"width", 800},    {"height", 500}, {"visible", true}};
    auto r = call("sync_tab_webview", {{"bounds", bounds}});
    check(r.ok(), "the shop's tab is placed at " + url + (r.ok() ? "" : " (" + r.error() + ")"));
  }

  std::string main_eval(const std::string& script) { return eval(shell, view_probe::main_view, script); }
  std::string tab_eval(const std::string& script) { return eval(shell, view_probe::tab_view, script); }

  // Waits for the shop's title and answers it ("hc:<the processor count the page saw>").
  std::string loaded_title(const std::string& not_this = "") {
    std::string title;
    wait_until([&] {
      title = tab_eval("document.title");
      return title.rfind("\"hc:", 0) == 0 && title != not_this;
    });
    return title;
  }

  void reload() { (void)call("reload_tab_webview", {{"tabId", "shop"}}); }
};

void first_run(Driver& d) {
  check(wait_until([&] { return d.main_eval("window.startAnswer") == "[]"; }, 30s),
        "the page hands over its empty list at start");
  const std::string own = "\"hc:" + d.main_eval("navigator.hardwareConcurrency") + "\"";
  check(own != "\"hc:8\"", "the engine's own processor count differs from the protective script's (" + own + ")");

  d.open_tab(d.page("/shop"));
  check(d.loaded_title() == "\"hc:8\"", "with the shield on, the protective script answers for the page");
  std::this_thread::sleep_for(1s);
  check(d.proxy.count("tracker.test") == 0, "with the shield on, the listed host's image is never requested");

  const std::string counters = d.status();
  check(d.main_eval("window.setSites(['http://127.0.0.1/'])") == "[\"127.0.0.1\"]",
        "turning the shield off keeps the site as the native side names it");
  d.reload();
  check(d.loaded_title("\"hc:8\"") == own, "with the shield off, the page sees the engine's own processor count");
  check(wait_until([&] { return d.proxy.count("tracker.test") >= 1; }), "with the shield off, the image loads");
  check(d.main_eval("window.seen.some((s) => s.site === '127.0.0.1')") == "true", "the tab's state names its site");

  // A typed address on the site keeps its tracking parameter and counts nothing.
  d.open_tab(d.page("/shop?utm_source=mail"));
  check(wait_until([&] { return d.tab_eval("location.search") == "\"?utm_source=mail\""; }),
        "an excepted site's address is not cleaned");
  check(d.status() == counters, "the counters do not move for an excepted page (" + counters + ")");
  // Local storage is written behind the page's back: give it time before the process ends.
  std::this_thread::sleep_for(2s);
}

void second_run(Driver& d) {
  check(wait_until([&] { return d.main_eval("window.startAnswer") == "[\"127.0.0.1\"]"; }, 30s),
        "after a restart the page hands over the stored site");
  const std::string own = "\"hc:" + d.main_eval("navigator.hardwareConcurrency") + "\"";
  d.open_tab(d.page("/shop"));
  check(d.loaded_title() == own, "after a restart the shield is still off: no protective script");
  check(wait_until([&] { return d.proxy.count("tracker.test") >= 1; }), "after a restart the image still loads");

  check(d.main_eval("window.setSites([])") == "[]", "turning the shield back on empties the list");
  const int before = d.proxy.count("tracker.test");
  d.reload();
  check(d.loaded_title(own) == "\"hc:8\"", "turned back on, the protective script answers again");
  std::this_thread::sleep_for(1s);
  check(d.proxy.count("tracker.test") == before, "turned back on, the image is blocked again");
}

int run_phase(const std::string& phase, const std::string& home) {
  desktop_harness::use_home(home);

  view_probe::RecordingProxy proxy;
  httplib::Server server;
  server.Get("/shop", [](const httplib::Request&, httplib::Response& res) { res.set_content(kShop, "text/html"); });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread server_thread([&] { server.listen_after_bind(); });
  server_thread.detach();

  const auto assets = desktop_harness::own_pages(kMainPage);
  tovren::shell::WindowConfig config;
  view_probe::route_through(config, proxy);

  std::thread driver;
  (void)tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(config, assets, [&](Shell& shell) {
      auto handler = attach(shell);
      driver = std::thread([&shell, handler, port, &proxy, phase] {
        Driver d{shell, handler, port, proxy};
        if (phase == "first") {
          first_run(d);
        } else {
          second_run(d);
        }
        std::printf("%s run: %s (%d failed)\n", phase.c_str(), failures == 0 ? "PASSED" : "FAILED", failures);
        std::fflush(stdout);
        std::_Exit(failures == 0 ? 0 : 1);
      });
      return handler;
    });
  });
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) return run_phase(argv[1], argv[2]);
  char home_template[] = "/tmp/tovren-site-shield-e2e-XXXXXX";
  const char* home = mkdtemp(home_template);
  if (home == nullptr) return 2;
  int status = 0;
  for (const char* phase : {"first", "second"}) {
    const std::string command = std::string(argv[0]) + " " + phase + " " + home;
    if (std::system(command.c_str()) != 0) status = 1;
    if (status != 0) break;
  }
  (void)std::system(("rm -rf " + std::string(home)).c_str());
  std::printf("%s\n", status == 0 ? "PASSED" : "FAILED");
  return status;
}
