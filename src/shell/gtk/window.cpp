#include "shell/gtk/gtk_shell_impl.hpp"

namespace tovren::shell::gtk {

void GtkShell::build_context() {
  GString_ data_dir(g_build_filename(g_get_user_data_dir(), "tovren-browser", nullptr));
  GString_ cache_dir(g_build_filename(g_get_user_cache_dir(), "tovren-browser", nullptr));
  cache_dir_ = cache_dir.get();
  // Before the data manager: it starts the network process with these.
  limit_network_process_memory();
  GPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(webkit_website_data_manager_new(
      "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr)));
  // A certificate error never loads the page.
  webkit_website_data_manager_set_tls_errors_policy(manager.get(), WEBKIT_TLS_ERRORS_POLICY_FAIL);
  if (!config_.proxy.empty()) {
    static const char* const kLoopback[] = {"127.0.0.1", "localhost", "::1", nullptr};
    WebKitNetworkProxySettings* proxy = webkit_network_proxy_settings_new(config_.proxy.c_str(), kLoopback);
    webkit_website_data_manager_set_network_proxy_settings(manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy);
    webkit_network_proxy_settings_free(proxy);
  }
  context_.reset(new_web_context(manager.get()));
  webkit_web_context_register_uri_scheme(context_.get(), kScheme, &GtkShell::serve_asset, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_local(security, kScheme);
  g_signal_connect(context_.get(), "download-started", G_CALLBACK(&GtkShell::on_download_started), this);
}

WebKitSettings* GtkShell::new_settings() {
  WebKitSettings* settings = webkit_settings_new();
  // These machines have no GPU: GL would run on a software rasteriser and only cost
  // start-up time and memory.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // No page opens a window by itself; windows asked for with a gesture become new tabs.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  return settings;
}

void GtkShell::build_window(const WindowConfig& config) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  gtk_window_set_decorated(GTK_WINDOW(window_), TRUE);
  set_icon(config.icon_path);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self_ptr) {
                     auto* self = static_cast<GtkShell*>(self_ptr);
                     {
                       std::lock_guard lock(self->mu_);
                       self->window_alive_ = false;
                       self->labels_.clear();
                     }
                     gtk_main_quit();
                   }),
                   this);

  overlay_ = gtk_overlay_new();
  gtk_widget_set_size_request(overlay_, config.min_width, config.min_height);
  gtk_container_add(GTK_CONTAINER(window_), overlay_);
  g_signal_connect(overlay_, "get-child-position", G_CALLBACK(&GtkShell::child_position), this);

  GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  g_signal_connect(content.get(), "script-message-with-reply-received::tovren", G_CALLBACK(&GtkShell::on_call), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kHandlerName, nullptr);
  // The bridge goes to the browser's own pages only, top frame only.
  static const char* const kOwnPages[] = {"tovren://app/*", nullptr};
  UserScriptPtr script(webkit_user_script_new(bridge_script(key_, event_entry_).c_str(),
                                              WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());
  GPtr<WebKitSettings> settings(new_settings());
  main_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                            content.get(), "settings", settings.get(), nullptr));
  g_signal_connect(main_view_, "decide-policy", G_CALLBACK(&GtkShell::on_main_policy), this);
  g_signal_connect(main_view_, "load-changed", G_CALLBACK(&GtkShell::on_main_load_changed), this);
  g_signal_connect(main_view_, "create", G_CALLBACK(&GtkShell::on_main_create), this);
  g_signal_connect(main_view_, "key-press-event", G_CALLBACK(&GtkShell::on_main_key), this);
  g_signal_connect(main_view_, "web-process-terminated", G_CALLBACK(&GtkShell::on_main_process_ended), this);
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(main_view_));
  {
    std::lock_guard lock(mu_);
    window_alive_ = true;
    labels_.insert(std::string(kMainLabel));
  }
}

void GtkShell::set_icon(const std::string& path) {
  auto file = assets_ ? assets_(path) : std::nullopt;
  if (!file) return;
  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  if (gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(file->bytes.data()), file->bytes.size(),
                              nullptr) &&
      gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get())) {
      gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    }
  } else {
    gdk_pixbuf_loader_close(loader.get(), nullptr);
  }
}

gboolean GtkShell::on_main_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string scheme = scheme_of(uri ? uri : "");
  // Frames of the own pages may show web pages and documents of their own making; nothing
  // else (no files, no other schemes).
  if (scheme == "tovren" && !starts_with(uri, kStartUri)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (scheme != "tovren" && scheme != "http" && scheme != "https" && scheme != "about" && scheme != "data" &&
      scheme != "blob") {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

// The main view's document is one of the browser's own pages or nothing: a web page that
// made it into its top frame anyway (a script navigation) is replaced by the start page.
void GtkShell::keep_main_view_home(const char* uri) {
  if (starts_with(uri, kStartUri)) return;
  webkit_web_view_load_uri(main_view_, kStartUri);
}

// The main view's own document stays one of the browser's pages: anything else started in
// its top frame is stopped, and a web address opens as a new tab instead.
void GtkShell::on_main_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  // A new document: it subscribes again.
  self->subscribed_.clear();
  if (starts_with(uri, kStartUri)) return;
  const std::string scheme = scheme_of(uri ? uri : "");
  if ((scheme == "http" || scheme == "https") && self->observer_ != nullptr) {
    self->observer_->open_request(kMainLabel, uri);
  }
  self->keep_main_view_home(uri);
}

GtkWidget* GtkShell::on_main_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (self->observer_ != nullptr && uri != nullptr) self->observer_->open_request(kMainLabel, uri);
  return nullptr;
}

}  // namespace tovren::shell::gtk
