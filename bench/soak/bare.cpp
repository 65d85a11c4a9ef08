// Baseline for the soak: the same tabs opened, typed into, navigated and closed in a bare
// WebKitGTK window, with none of the browser's own code. What this program's processes keep
// per cycle is what the engine and the toolkit keep; the browser's figures beside it in the
// same run show what is left to us.
//
//   soak_bare
//
// One window titled "soak bare": a page with an address field filling the window, and tab views
// laid over it below the field, each in the web context the page uses, with its own content
// manager, the same settings as the browser's views and CPU rendering without a GPU. Keys the
// soak presses: Alt+T opens a tab (its view made at once, shown once it loads), Ctrl+L selects
// the field, Enter loads what was typed in the current tab and lets the page drop its editing
// history (an empty frame attached and removed, as the browser page does), Alt+W closes the tab.
// The keyboard stays with the page: tab views never take it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kPage = R"(<!doctype html><meta charset="utf-8"><title>soak bare</title>
<body style="margin:0;font:14px sans-serif">
<input id="a" style="box-sizing:border-box;width:100%;height:40px;font:inherit" autofocus>
<script>
const field = document.getElementById("a");
const post = (m) => window.webkit.messageHandlers.soak.postMessage(m);
addEventListener("keydown", (e) => {
  if (e.altKey && e.code === "KeyT") { e.preventDefault(); post("new"); }
  else if (e.altKey && e.code === "KeyW") { e.preventDefault(); post("close"); }
  else if (e.ctrlKey && e.code === "KeyL") { e.preventDefault(); field.focus(); field.select(); }
});
field.addEventListener("keydown", (e) => {
  if (e.key !== "Enter" || !field.value) return;
  const frame = document.createElement("iframe");
  frame.hidden = true;
  document.body.appendChild(frame);
  frame.remove();
  post("go " + field.value);
  field.value = "";
});
</script>)";

struct Bare {
  GtkWidget* window = nullptr;
  GtkWidget* overlay = nullptr;
  WebKitWebView* page = nullptr;
  GtkWidget* tab = nullptr;  // the open tab's view, owned by the overlay
};

WebKitSettings* new_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

gboolean place_tab(GtkOverlay*, GtkWidget*, GdkRectangle* rect, gpointer self_ptr) {
  auto* self = static_cast<Bare*>(self_ptr);
  rect->x = 0;
  rect->y = 40;
  rect->width = gtk_widget_get_allocated_width(self->overlay);
  rect->height = std::max(1, gtk_widget_get_allocated_height(self->overlay) - 40);
  return TRUE;
}

void show_when_committed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) gtk_widget_show(GTK_WIDGET(view));
}

void close_tab(Bare* self) {
  if (self->tab == nullptr) return;
  gtk_widget_destroy(self->tab);
  self->tab = nullptr;
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self_ptr) {
  auto* self = static_cast<Bare*>(self_ptr);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  const std::string message = text;
  g_free(text);
  if (message == "new") {
    close_tab(self);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    WebKitSettings* settings = new_settings();
    self->tab = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(self->page),
                                        "user-content-manager", content, "settings", settings, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    gtk_widget_set_can_focus(self->tab, FALSE);
    g_signal_connect(self->tab, "load-changed", G_CALLBACK(show_when_committed), nullptr);
    gtk_overlay_add_overlay(GTK_OVERLAY(self->overlay), self->tab);
  } else if (message == "close") {
    close_tab(self);
  } else if (message.starts_with("go ") && self->tab != nullptr) {
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(self->tab), message.c_str() + 3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As the browser does on a machine without a GPU.
  if (!g_file_test("/dev/dri", G_FILE_TEST_IS_DIR)) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  gtk_init(&argc, &argv);
  Bare self;
  self.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(self.window), 1380, 880);
  gtk_window_set_title(GTK_WINDOW(self.window), "soak bare");
  g_signal_connect(self.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  self.overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(self.window), self.overlay);
  g_signal_connect(self.overlay, "get-child-position", G_CALLBACK(place_tab), &self);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::soak", G_CALLBACK(on_message), &self);
  webkit_user_content_manager_register_script_message_handler(content, "soak");
  WebKitSettings* settings = new_settings();
  self.page = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
  g_object_unref(settings);
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(self.overlay), GTK_WIDGET(self.page));
  webkit_web_view_load_html(self.page, kPage, "http://localhost/");
  gtk_widget_show_all(self.window);
  gtk_widget_grab_focus(GTK_WIDGET(self.page));
  gtk_main();
  return 0;
}
