// Desktop test of the real GTK shell: only the top frame of the browser's own pages can call
// commands. A frame of the own origin inside an own page, a web frame inside it, and a web page
// that a script sends the main view to all try to reach a command; none gets through.
//
// The main view gets a test site; shell, key, bridge and dispatcher are the product's own.
// Run under Xvfb.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "desktop_harness.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

// Asks the test which round this is: the first one puts the frames in and then sends the main
// view to a web page; the page the shell brings back afterwards reports that it is home again.
constexpr const char* kMainPage = R"HTML(<!doctype html><meta charset="utf-8"><title>own page</title>
<body><script>
(async () => {
  const bridge = window.__TOVREN__;
  const {round, web} = await bridge.invoke("__round", {});
  if (round > 1) { await bridge.invoke("__report", {report: JSON.stringify({home: true})}); return; }
  const seen = {};
  addEventListener("message", (e) => { if (e.data && e.data.frame) seen[e.data.frame] = e.data; });
  for (const src of ["tovren://app/frame.html", "WEB/frame.html"]) {
    const f = document.createElement("iframe");
    f.src = src.replace("WEB", web);
    document.body.appendChild(f);
  }
  // A frame the page makes of its own (same origin, no address of its own) tries as well.
  const blank = document.createElement("iframe");
  document.body.appendChild(blank);
  try {
    await blank.contentWindow.eval('window.webkit.messageHandlers.tovren.postMessage(' +
      'JSON.stringify({key: "0".repeat(32), command: "__frame_call", args: "{}"}))');
    seen.blank = "answered";
  } catch (e) { seen.blank = String(e && e.message || e); }
  await new Promise((r) => setTimeout(r, 3000));
  await bridge.invoke("__report", {report: JSON.stringify(seen)});
  location.href = web + "/elsewhere.html";
})();
</script>)HTML";

// Served both as tovren://app/frame.html and from the web server.
constexpr const char* kFramePage = R"HTML(<!doctype html><meta charset="utf-8"><script>
(async () => {
  const out = {frame: location.protocol, ownBridge: !!window.__TOVREN__};
  try {
    await parent.__TOVREN__.invoke("__frame_call", {});
    out.parentBridge = "answered";
  } catch (e) { out.parentBridge = String(e && e.message || e); }
  try {
    await window.webkit.messageHandlers.tovren.postMessage(
        JSON.stringify({key: "0".repeat(32), command: "__frame_call", args: "{}"}));
    out.direct = "answered";
  } catch (e) { out.direct = String(e && e.message || e); }
  parent.postMessage(out, "*");
  if (location.protocol === "http:") fetch("/report?frame=" + encodeURIComponent(JSON.stringify(out)));
})();
</script>)HTML";

// A web page in the main view: no bridge, and a call with a guessed key is refused. It tells
// the server at once (synchronously): the shell may take the document away at any moment.
constexpr const char* kElsewhere = R"HTML(<!doctype html><meta charset="utf-8"><script>
function tell(out) {
  const x = new XMLHttpRequest();
  x.open("GET", "/report?elsewhere=" + encodeURIComponent(JSON.stringify(out)), false);
  x.send();
}
const out = {bridge: !!window.__TOVREN__};
tell(out);
window.webkit.messageHandlers.tovren.postMessage(
    JSON.stringify({key: "0".repeat(32), command: "__frame_call", args: "{}"})).then(
  () => { out.direct = "answered"; tell(out); },
  (e) => { out.direct = String(e && e.message || e); tell(out); });
</script>)HTML";

}  // namespace

int main() {
  httplib::Server server;
  std::mutex mu;
  std::string web_frame_report;
  std::string elsewhere_report;
  bool elsewhere_asked = false;
  server.Get("/frame.html",
             [](const httplib::Request&, httplib::Response& res) { res.set_content(kFramePage, "text/html"); });
  server.Get("/elsewhere.html", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mu);
    elsewhere_asked = true;
    res.set_content(kElsewhere, "text/html");
  });
  server.Get("/report", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu);
    if (req.has_param("frame")) web_frame_report = req.get_param_value("frame");
    if (req.has_param("elsewhere")) elsewhere_report = req.get_param_value("elsewhere");
    res.set_content("ok", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread server_thread([&] { server.listen_after_bind(); });
  const std::string web = "http://127.0.0.1:" + std::to_string(port);

  std::atomic<int> rounds{0};
  std::atomic<bool> frame_call{false};
  std::atomic<bool> home_again{false};
  std::string main_report;
  std::atomic<bool> main_reported{false};
  using desktop_harness::check;
  using desktop_harness::failures;

  const auto assets = desktop_harness::own_pages(kMainPage, {{"/frame.html", kFramePage}});

  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    auto done = [&] {
      std::lock_guard lock(mu);
      return home_again && elsewhere_asked;
    };
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::lock_guard lock(mu);
    check(main_reported, "the own page reported");
    const auto seen = nlohmann::json::parse(main_report.empty() ? "{}" : main_report);
    std::printf("own page saw: %s\n", seen.dump().c_str());
    // A frame of the own pages' origin runs without the bridge, and the engine keeps it from its
    // parent's (scripts messages do not say which frame sent them, so this is what holds).
    const auto own_frame = seen.value("tovren:", nlohmann::json::object());
    check(!own_frame.empty(), "a tovren://app/ frame inside an own page ran");
    check(!own_frame.value("ownBridge", true), "it has no bridge of its own");
    check(own_frame.value("parentBridge", "answered") != "answered", "it cannot use its parent's bridge");
    check(own_frame.value("direct", "answered") == "Invalid invocation key", "its direct call is refused");
    check(seen.value("blank", "") == "Invalid invocation key", "a keyless call from a same-origin frame is refused");
    const auto web_frame = nlohmann::json::parse(web_frame_report.empty() ? "{}" : web_frame_report);
    std::printf("web frame saw: %s\n", web_frame.dump().c_str());
    check(!web_frame.empty(), "the web frame inside the own page ran");
    check(!web_frame.value("ownBridge", true), "a web frame has no bridge of its own");
    check(web_frame.value("parentBridge", "answered") != "answered", "a web frame cannot use its parent's bridge");
    check(web_frame.value("direct", "answered") == "Invalid invocation key", "a web frame's direct call is refused");
    const auto elsewhere = nlohmann::json::parse(elsewhere_report.empty() ? "{}" : elsewhere_report);
    std::printf("web page in the main view saw: %s\n", elsewhere.dump().c_str());
    check(elsewhere_asked, "a script sent the main view to a web page");
    // The shell may take that document away before its script runs; when it ran, it had nothing.
    check(!elsewhere.value("bridge", false), "a web page in the main view gets no __TOVREN__");
    check(elsewhere.value("direct", "") != "answered", "its direct call is refused");
    check(home_again, "the main view goes back to its own page");
    check(!frame_call, "no call from a frame or a web page reached a command");
    std::fflush(stdout);
    std::_Exit(failures == 0 ? 0 : 1);
  });

  tovren::shell::WindowConfig config;
  int status = tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(config, assets, [&](tovren::shell::Shell& shell) {
      auto real = attach(shell);
      (void)real;
      // Each document of the main view asks which round it is and where the web server is.
      return tovren::shell::CallHandler(
          [&](std::string_view command, const tovren::shell::CallPayload& p, tovren::shell::CallReply reply) {
            if (command == "__round") {
              reply(nlohmann::json{{"round", ++rounds}, {"web", web}}.dump());
              return;
            }
            if (command == "__report") {
              std::lock_guard lock(mu);
              auto report = nlohmann::json::parse(p.json).value("report", "");
              if (report == R"({"home":true})" && main_reported) {
                home_again = true;
              } else if (!main_reported) {
                main_report = report;
                main_reported = true;
              }
              reply(std::string("null"));
              return;
            }
            if (command == "__frame_call") frame_call = true;
            reply(std::string("null"));
          });
    });
  });
  (void)status;
  return 0;  // not reached: the watchdog ends the process
}
