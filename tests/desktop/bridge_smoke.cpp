// Desktop smoke test of the real GTK shell, bridge script and dispatcher: a page of the
// main view calls commands through `invoke`, a page in a child web view looks for any way
// to reach a command, and both report what they saw.
//
// The main view gets a test site; everything else (shell, key, bridge, dispatcher, command
// table, shared objects) is the product's own code. Run under Xvfb.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "desktop_harness.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

// Probes the bridge from the main view: a UI-thread command, an unknown command, a call missing a
// required key, a pool command with no args, and a direct postMessage that bypasses invoke. It
// also records the bridge's property names and invoke's source and whether the object is frozen,
// then sends every result as one JSON string through the test-only __report command.
constexpr const char* kMainPage = R"HTML(<!doctype html><meta charset="utf-8"><title>probe</title>
<body style="background:#0a0"><script>
(async () => {
  const out = {};
  const bridge = window.__TOVREN__;
  out.hasBridge = !!(bridge && typeof bridge.invoke === "function");
  try { out.ui = await bridge.invoke("get_network_shield_status", {}); } catch (e) { out.uiError = e; }
  try { await bridge.invoke("no_such_command", {}); } catch (e) { out.notFound = e; }
  try { await bridge.invoke("close_tab_webview", {}); } catch (e) { out.missingKey = e; }
  try { out.pool = await bridge.invoke("get_native_telemetry"); } catch (e) { out.poolError = e; }
  // A direct call without the key is refused.
  try {
    await window.webkit.messageHandlers.tovren.postMessage(JSON.stringify({key: "0".repeat(32), command: "get_native_telemetry", args: "{}"}));
    out.keyless = "answered";
  } catch (e) { out.keyless = String(e && e.message || e); }
  out.keyVisible = JSON.stringify(Object.getOwnPropertyNames(bridge)) + String(bridge.invoke);
  out.frozen = Object.isFrozen(bridge);
  await bridge.invoke("__report", {report: JSON.stringify(out)});
})();
</script>)HTML";

// Lists every global or message handler that could reach a command, tries posting if the handler
// exists, and reports the list to the loopback server that served it; an empty list is the passing
// outcome.
constexpr const char* kChildPage = R"HTML(<!doctype html><meta charset="utf-8"><title>child</title>
<body style="background:#00a"><script>
(async () => {
  const found = [];
  if (window.__TOVREN__) found.push("__TOVREN__");
  if (window.__TAURI__ || window.__TAURI_INTERNALS__ || window.__TAURI_IPC__) found.push("tauri");
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.tovren) {
    found.push("messageHandlers.tovren");
    try { await handlers.tovren.postMessage("{}"); found.push("postMessage answered"); } catch (e) {}
  }
  await fetch("/report?found=" + encodeURIComponent(found.join(",")));
})();
</script>)HTML";

}  // namespace

int main() {
  httplib::Server server;
  std::mutex mu;
  std::string child_report;
  bool child_reported = false;
  server.Get("/child.html",
             [](const httplib::Request&, httplib::Response& res) { res.set_content(kChildPage, "text/html"); });
  // The server thread writes the child's report and the watchdog reads it, so both go under mu.
  server.Get("/report", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu);
    child_report = req.get_param_value("found");
    child_reported = true;
    res.set_content("ok", "text/plain");
  });
  // A free loopback port is bound first so the child page's address is known before listening
  // starts on its own thread.
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread server_thread([&] { server.listen_after_bind(); });

  // Written by the call handler; main_reported is set after main_report, so the watchdog reads the
  // string only once the flag is seen true.
  std::string main_report;
  std::atomic<bool> main_reported{false};
  using desktop_harness::check;
  using desktop_harness::failures;

  const auto assets = desktop_harness::own_pages(kMainPage);

  // Judges the reports once both arrived (or after 60 s) and ends the process.
  std::thread watchdog([&] {
    // Polls every 50 ms until both reports arrived or 60 s passed; the checks then run either way,
    // and a missing main report is parsed as an empty object so its checks fail instead of
    // throwing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      bool child_done;
      {
        std::lock_guard lock(mu);
        child_done = child_reported;
      }
      if ((main_reported && child_done) || std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    check(main_reported, "the main page reported");
    auto r = nlohmann::json::parse(main_report.empty() ? "{}" : main_report);
    std::printf("main page saw: %s\n", r.dump().c_str());
    check(r.value("hasBridge", false), "the main page has invoke");
    // This and the other round-trip checks also accept the "not found" text, so they pass whether
    // or not the command table has that command.
    check(r.contains("ui") || r.value("uiError", "") == "Command get_network_shield_status not found",
          "a UI-thread command round trip");
    check(r.value("notFound", "") == "Command no_such_command not found",
          "an unknown command is refused with its text");
    check(r.value("missingKey", "") ==
                  "invalid args `tabId` for command `close_tab_webview`: command close_tab_webview missing required "
                  "key tabId" ||
              r.value("missingKey", "") == "Command close_tab_webview not found",
          "argument errors come back as text");
    check(r.contains("pool") || r.value("poolError", "") == "Command get_native_telemetry not found",
          "a pool command round trip");
    // The direct post must be rejected with exactly this text, not answered.
    check(r.value("keyless", "") == "Invalid invocation key", "a call without the key is refused");
    check(r.value("frozen", false), "the bridge object is frozen");
    {
      std::lock_guard lock(mu);
      check(child_reported, "the child page reported");
      // The report is empty only if none of the child's probes found anything.
      check(child_reported && child_report.empty(),
            "a child page finds no way to a command (found: " + child_report + ")");
    }
    std::fflush(stdout);
    // _Exit ends the process without returning from the GTK loop or joining the server and driver
    // threads; the status is 0 only when no check failed.
    std::_Exit(failures == 0 ? 0 : 1);
  });

  std::thread driver;
  int status = tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(tovren::shell::WindowConfig{}, assets, [&](tovren::shell::Shell& shell) {
      // attach joins the product's dispatcher to this shell and gives back its real call handler,
      // which the wrapper below forwards to.
      auto real = attach(shell);
      // The child web view, created the way tab web views are.
      driver = std::thread([&shell, port] {
        auto r = shell.add_child_webview("main", {"tab_wv_probe",
                                                  "http://127.0.0.1:" + std::to_string(port) + "/child.html",
                                                  "/* init */",
                                                  {100, 120, 400, 300}});
        if (!r) std::printf("FAIL child creation: %s\n", r.error().c_str());
        shell.request("tab_wv_probe", tovren::shell::req::Show{});
      });
      // Intercepts __report: the page's JSON payload is parsed for its report string, and the
      // reply of null lets the page's await resolve; every other command goes to the real handler
      // unchanged.
      return tovren::shell::CallHandler([real, &main_report, &main_reported](std::string_view command,
                                                                             const tovren::shell::CallPayload& p,
                                                                             tovren::shell::CallReply reply) {
        if (command == "__report") {
          main_report = nlohmann::json::parse(p.json).value("report", "");
          main_reported = true;
          reply(std::string("null"));
          return;
        }
        real(command, p, std::move(reply));
      });
    });
  });
  (void)status;
  return 0;  // not reached: the watchdog below ends the process
}
