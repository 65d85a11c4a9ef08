// Bridge round trip, page -> native -> page, timed inside the page.
//
//   bridge_bench shell     the product's shell, bridge script and dispatcher
//   bridge_bench bare      a bare WebKit web view whose script-message handler answers at once
//
// Each figure is per call, from batches of 25 calls.
// Prints one JSON line: {"mode":..., "ui":{"median_us":..,"p99_us":..}, "pool":{...}}.
// Run under an X server (bench/bridge/run.sh does both and prints the ratios).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

// The page times `n` sequential calls of each kind and hands the figures to `report`.
std::string page(const char* invoke_expr, const char* report_expr) {
  return std::string(R"HTML(<!doctype html><meta charset="utf-8"><body><script>
const invoke = )HTML") +
         invoke_expr + R"HTML(;
// The page clock is coarse (about 1 ms), so each sample is the mean of a batch of calls.
async function measure(command, batches) {
  const per = 25, times = [];
  for (let i = 0; i < 50; i++) await invoke(command, {});   // warm-up
  for (let b = 0; b < batches; b++) {
    const t0 = performance.now();
    for (let i = 0; i < per; i++) await invoke(command, {});
    times.push((performance.now() - t0) / per);
  }
  times.sort((a, b) => a - b);
  return { median_us: Math.round(times[Math.floor(batches / 2)] * 1000),
           p99_us: Math.round(times[Math.floor(batches * 0.99)] * 1000) };
}
(async () => {
  const ui = await measure("get_network_shield_status", 200);
  const pool = await measure("get_volatile_arena_status", 200);
  )HTML" +
         report_expr + R"HTML((JSON.stringify({ ui, pool }));
})();
</script>)HTML";
}

void print_and_exit(const char* mode, const std::string& figures) {
  std::printf("{\"mode\":\"%s\",%s\n", mode, figures.c_str() + 1);
  std::fflush(stdout);
  std::_Exit(0);
}

int run_shell() {
  static const std::string html =
      page("(c, a) => window.__TOVREN__.invoke(c, a)", "window.__TOVREN__.invoke('__report', {figures: ");
  // The report call passes an object; close it in the expression above.
  static const std::string fixed = [] {
    std::string h = html;
    auto pos = h.find("(JSON.stringify({ ui, pool }));");
    h.replace(pos, std::strlen("(JSON.stringify({ ui, pool }));"), "JSON.stringify({ ui, pool })});");
    return h;
  }();
  auto assets = [](std::string_view path) -> std::optional<tovren::shell::ServedFile> {
    if (path == "/") return tovren::shell::ServedFile{fixed, "text/html"};
    return std::nullopt;
  };
  return tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell({}, assets, [&](tovren::shell::Shell& shell) {
      auto real = attach(shell);
      return tovren::shell::CallHandler(
          [real](std::string_view command, const tovren::shell::CallPayload& p, tovren::shell::CallReply reply) {
            if (command == "__report") {
              auto j = nlohmann::json::parse(p.json);
              print_and_exit("shell", j.value("figures", "{}"));
            }
            real(command, p, std::move(reply));
          });
    });
  });
}

// The baseline: the engine's own script-message round trip with an immediate answer.
int run_bare() {
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1380, 880);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::bare",
                   G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  gpointer) -> gboolean {
                     char* text = jsc_value_to_string(value);
                     if (std::strncmp(text, "report:", 7) == 0) print_and_exit("bare", text + 7);
                     g_free(text);
                     JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "{\"ok\":true}");
                     webkit_script_message_reply_return_value(reply, answer);
                     g_object_unref(answer);
                     return TRUE;
                   }),
                   nullptr);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  static const std::string html =
      page("(c, a) => window.webkit.messageHandlers.bare.postMessage(JSON.stringify({c, a})).then(JSON.parse)",
           "window.webkit.messageHandlers.bare.postMessage('report:' + ");
  static const std::string fixed = [] {
    std::string h = html;
    auto pos = h.find("(JSON.stringify({ ui, pool }));");
    h.replace(pos, std::strlen("(JSON.stringify({ ui, pool }));"), "JSON.stringify({ ui, pool }));");
    return h;
  }();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), fixed.c_str(), "http://127.0.0.1/");
  gtk_main();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "shell") == 0) return run_shell();
  if (argc == 2 && std::strcmp(argv[1], "bare") == 0) return run_bare();
  std::fprintf(stderr, "usage: bridge_bench shell|bare\n");
  return 2;
}
