// Bridge round trip, page -> native -> page, timed inside the page.
//
//   bridge_bench shell     the product's shell, bridge script and dispatcher
//   bridge_bench bare      a bare WebKit web view whose script-message handler answers at once
//   bridge_bench breakdown the product's bridge, also timing the two hops of each pool call
//
// Each figure is per call, from batches of 25 calls.
// Prints one JSON line: {"mode":..., "ui":{"median_us":..,"p99_us":..}, "pool":{...}}.
// Run under an X server (bench/bridge/run.sh does both and prints the ratios).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

// The page times `n` sequential calls of each kind and hands the figures to `report`.
std::string page(const char* invoke_expr, const char* report_expr) {
  return std::string(R"HTML(<!doctype html><meta charset="utf-8"><body><script>
const invoke = )HTML") +
         invoke_expr + R"HTML(;
// The page clock is coarse (about 1 ms), so each sample is the mean of a batch of calls.
// Batches of the two kinds alternate, so that both meet the same load on a busy machine.
const kinds = { ui: "get_network_shield_status", pool: "get_volatile_arena_status" };
function summary(times) {
  times.sort((a, b) => a - b);
  return { median_us: Math.round(times[Math.floor(times.length / 2)] * 1000),
           p99_us: Math.round(times[Math.floor(times.length * 0.99)] * 1000) };
}
async function measure(batches) {
  const per = 25, times = { ui: [], pool: [] };
  for (const command of Object.values(kinds)) for (let i = 0; i < 50; i++) await invoke(command, {});  // warm-up
  for (let b = 0; b < batches; b++) {
    for (const [kind, command] of Object.entries(kinds)) {
      const t0 = performance.now();
      for (let i = 0; i < per; i++) await invoke(command, {});
      times[kind].push((performance.now() - t0) / per);
    }
  }
  return { ui: summary(times.ui), pool: summary(times.pool) };
}
(async () => {
  const { ui, pool } = await measure(200);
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

using Clock = std::chrono::steady_clock;

// Where a pool call's time goes, sampled on the real path: from the call's arrival on the UI
// thread until the worker answers, and from there until the UI thread runs the answer.
struct Hops {
  std::vector<double> to_worker_us, to_ui_us;

  static double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
  }
  [[nodiscard]] nlohmann::json to_json() const {
    auto stats = [](const std::vector<double>& v) {
      return nlohmann::json{{"median_us", percentile(v, 0.5)}, {"p90_us", percentile(v, 0.9)}};
    };
    return {{"to_worker", stats(to_worker_us)}, {"to_ui", stats(to_ui_us)}};
  }
};

// `breakdown` also times the two hops of every pool call (the answer then reaches the UI
// thread through the wrapper below instead of the shell's own hand-over, at the same priority).
int run_shell(bool breakdown) {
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
  static Hops hops;  // touched on the UI thread only
  return tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell({}, assets, [&](tovren::shell::Shell& shell) {
      auto real = attach(shell);
      return tovren::shell::CallHandler([real, breakdown](std::string_view command, const tovren::shell::CallPayload& p,
                                                          tovren::shell::CallReply reply) {
        if (command == "__report") {
          auto figures = nlohmann::json::parse(nlohmann::json::parse(p.json).value("figures", "{}"));
          if (breakdown) figures["hops"] = hops.to_json();
          print_and_exit(breakdown ? "breakdown" : "shell", figures.dump());
        }
        if (!breakdown || command != "get_volatile_arena_status") return real(command, p, std::move(reply));
        const auto arrived = Clock::now();
        real(command, p, [reply = std::move(reply), arrived](tovren::Result<std::string> r) {
          struct Back {
            tovren::shell::CallReply reply;
            tovren::Result<std::string> result;
            Clock::time_point arrived, answered;
          };
          auto* back = new Back{reply, std::move(r), arrived, Clock::now()};
          g_main_context_invoke_full(
              nullptr, G_PRIORITY_HIGH,
              +[](gpointer data) -> gboolean {
                auto* b = static_cast<Back*>(data);
                const auto now = Clock::now();
                using us = std::chrono::duration<double, std::micro>;
                hops.to_worker_us.push_back(us(b->answered - b->arrived).count());
                hops.to_ui_us.push_back(us(now - b->answered).count());
                b->reply(std::move(b->result));
                return G_SOURCE_REMOVE;
              },
              back, +[](gpointer data) { delete static_cast<Back*>(data); });
        });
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
  if (argc == 2 && std::strcmp(argv[1], "shell") == 0) return run_shell(false);
  if (argc == 2 && std::strcmp(argv[1], "breakdown") == 0) return run_shell(true);
  if (argc == 2 && std::strcmp(argv[1], "bare") == 0) return run_bare();
  std::fprintf(stderr, "usage: bridge_bench shell|bare|breakdown\n");
  return 2;
}
