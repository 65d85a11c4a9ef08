#include "shell/gtk/gtk_shell.hpp"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "page_scripts/page_scripts.hpp"

namespace tovren::shell {
namespace {

constexpr const char* kScheme = "tovren";
constexpr const char* kOrigin = "tovren://app";
constexpr const char* kStartUri = "tovren://app/";
constexpr const char* kHandlerName = "tovren";

struct GObjectUnref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using GPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GString_ = std::unique_ptr<char, GFreeDeleter>;

struct ReplyUnref {
  void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
};
struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;

using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

// 16 bytes from the system's secure random source, as hex.
std::string new_invocation_key() {
  unsigned char bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) continue;  // EINTR
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool equal_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string replace_all(std::string text, std::string_view what, std::string_view with) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// The page-side half of the bridge with this launch's key and event entry written in.
std::string bridge_script(const std::string& key, const std::string& event_entry) {
  return replace_all(replace_all(std::string(page_scripts::bridge_js), "@TOVREN_KEY@", key), "@TOVREN_EVENT_ENTRY@",
                     event_entry);
}

bool starts_with(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).starts_with(prefix);
}

std::string scheme_of(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string s(uri.substr(0, colon));
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

// Content-blocker rules that stop every request to `hosts` and their sub-domains.
std::string content_filter_rules(const std::vector<std::string>& hosts) {
  nlohmann::json rules = nlohmann::json::array();
  for (const auto& host : hosts) {
    std::string escaped;
    for (char c : host) {
      if (c == '.' || c == '*' || c == '+' || c == '?' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\\' ||
          c == '^' || c == '$' || c == '|' || c == '{' || c == '}') {
        escaped += '\\';
      }
      escaped += c;
    }
    rules.push_back({{"trigger", {{"url-filter", "^[a-z][a-z0-9+.-]*://([^/:]*\\.)?" + escaped + "[:/]"}}},
                     {"action", {{"type", "block"}}}});
  }
  return rules.dump();
}

// Keeps a name usable as a file name in one folder: no separators, no leading dots.
std::string safe_file_name(std::string_view suggested) {
  std::string name(suggested);
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '_' : c;
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "download";
  if (out.size() > 200) out.resize(200);
  return out;
}

// "name.ext" -> "name (n).ext"; a name without an extension gets the number at its end.
std::string numbered(const std::string& name, int n) {
  if (n == 0) return name;
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return name + " (" + std::to_string(n) + ")";
  // Keep compound endings such as ".tar.gz" together.
  auto first = name.find('.');
  if (first != 0 && name.size() - dot <= 4 && name.compare(dot, std::string::npos, ".gz") == 0 && first < dot) {
    dot = first;
  }
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

GtkApplication* g_browser_app = nullptr;

class GtkShell final : public Shell {
 public:
  GtkShell(const WindowConfig& config, AssetProvider assets)
      : config_(config),
        assets_(std::move(assets)),
        key_(new_invocation_key()),
        event_entry_("__tovren_event_" + new_invocation_key()) {
    download_dir_ = config.download_dir.empty() ? default_download_dir() : config.download_dir;
    build_context();
    build_window(config);
    for (const auto& address : config.open_at_start) queue_open(address, "launcher");
    if (g_browser_app != nullptr) {
      g_signal_connect(g_browser_app, "command-line", G_CALLBACK(&GtkShell::on_command_line), this);
    }
  }

  ~GtkShell() override = default;

  void set_call_handler(CallHandler handler) { handler_ = std::move(handler); }

  int run() {
    gtk_widget_show_all(window_);
    webkit_web_view_load_uri(main_view_, kStartUri);
    prepare_content_filter();
    gtk_main();
    return 0;
  }

  // ---- Shell ----
  void post(std::function<void()> task) override {
    bool schedule = false;
    {
      std::lock_guard lock(mu_);
      queue_.push_back(std::move(task));
      if (!drain_scheduled_) drain_scheduled_ = schedule = true;
    }
    if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::drain, this, nullptr);
  }

  bool window_exists(std::string_view label) const override {
    std::lock_guard lock(mu_);
    return label == kMainLabel && window_alive_;
  }

  bool webview_exists(std::string_view label) const override {
    std::lock_guard lock(mu_);
    return labels_.contains(label);
  }

  Result<void> add_child_webview(std::string_view parent, ChildWebviewSpec wanted) override {
    std::promise<Result<void>> done;
    auto outcome = done.get_future();
    post([this, parent = std::string(parent), &wanted, &done] { done.set_value(create_child(parent, wanted)); });
    return outcome.get();
  }

  void request(std::string_view label, WebviewRequest request) override {
    if (std::holds_alternative<req::Close>(request) && label != kMainLabel) {
      std::lock_guard lock(mu_);
      labels_.erase(std::string(label));
    }
    post([this, label = std::string(label), request = std::move(request)] { apply(label, request); });
  }

  std::optional<unsigned> find_in_page(std::string_view label, std::string text, bool backwards,
                                       bool case_sensitive) override {
    auto done = std::make_shared<std::promise<std::optional<unsigned>>>();
    auto outcome = done->get_future();
    post([this, label = std::string(label), text = std::move(text), backwards, case_sensitive, done] {
      start_find(label, text, backwards, case_sensitive, done);
    });
    if (outcome.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return 0u;
    return outcome.get();
  }

  void emit_event(std::string_view name, std::string json) override {
    post([this, name = std::string(name), json = std::move(json)]() mutable { deliver(name, std::move(json)); });
  }

  void set_observer(ViewObserver* observer) override { observer_ = observer; }

  void cancel_download(std::string_view id) override {
    post([this, id = std::string(id)] {
      auto it = downloads_.find(id);
      if (it != downloads_.end()) webkit_download_cancel(it->second.download);
    });
  }

  void answer_permission(std::string_view id, bool allow) override {
    post([this, id = std::string(id), allow] { settle_permission(id, allow); });
  }

 private:
  struct Child {
    GtkWidget* view = nullptr;  // owned by the overlay
    Rect rect;
    WebKitUserContentManager* content = nullptr;  // owned by the view
    std::string own_load;                         // an address this shell sent the view to
    std::string refused;                          // the last address refused, reported once
    std::string checked;                          // an address the guard let through already
    bool state_dirty = false;
    ViewState sent;
    bool sent_once = false;
  };
  // Identifies a view in signal handlers: its label, looked up again on every signal.
  struct Hook {
    GtkShell* shell;
    std::string label;
  };
  struct Download {
    WebKitDownload* download;  // referenced
    DownloadInfo info;
    std::string part_path;
  };
  struct Permission {
    WebKitPermissionRequest* request;  // referenced
    std::string label;
    guint timer = 0;
  };

  static gboolean drain(gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(self->mu_);
      batch.swap(self->queue_);
      self->drain_scheduled_ = false;
    }
    for (auto& task : batch) task();
    return G_SOURCE_REMOVE;
  }

  // ---- events to the main view ----

  void deliver(const std::string& name, std::string json) {
    if (!subscribed_.contains(name)) {
      // Addresses to open must not be lost while the page is still loading.
      if (name == "open_request") pending_opens_.push_back(std::move(json));
      return;
    }
    std::string script = "(function(){var f=window[" + nlohmann::json(event_entry_).dump() +
                         "];if(typeof f===\"function\")f(" + nlohmann::json(name).dump() + "," + json + ");})()";
    webkit_web_view_evaluate_javascript(main_view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  void subscribe(const std::string& name) {
    if (!subscribed_.insert(name).second) return;
    if (name != "open_request") return;
    auto pending = std::move(pending_opens_);
    pending_opens_.clear();
    for (auto& json : pending) deliver(name, std::move(json));
  }

  void queue_open(const std::string& url, const char* source) {
    nlohmann::ordered_json j;
    j["url"] = url;
    j["source"] = source;
    deliver("open_request", j.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace));
  }

  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(line, &argc);
    for (int i = 1; i < argc; ++i) {
      if (starts_with(argv[i], "http://") || starts_with(argv[i], "https://")) self->queue_open(argv[i], "launcher");
    }
    g_strfreev(argv);
    gtk_window_present(GTK_WINDOW(self->window_));
    return 0;
  }

  // ---- set-up ----

  void build_context() {
    GString_ data_dir(g_build_filename(g_get_user_data_dir(), "tovren-browser", nullptr));
    GString_ cache_dir(g_build_filename(g_get_user_cache_dir(), "tovren-browser", nullptr));
    cache_dir_ = cache_dir.get();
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
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_register_uri_scheme(context_.get(), kScheme, &GtkShell::serve_asset, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_local(security, kScheme);
    g_signal_connect(context_.get(), "download-started", G_CALLBACK(&GtkShell::on_download_started), this);
  }

  static WebKitSettings* new_settings() {
    WebKitSettings* settings = webkit_settings_new();
    // These machines have no GPU: GL would run on a software rasteriser and only cost
    // start-up time and memory.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    // No page opens a window by itself; windows asked for with a gesture become new tabs.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    return settings;
  }

  void build_window(const WindowConfig& config) {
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
    main_view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                     content.get(), "settings", settings.get(), nullptr));
    g_signal_connect(main_view_, "decide-policy", G_CALLBACK(&GtkShell::on_main_policy), this);
    g_signal_connect(main_view_, "load-changed", G_CALLBACK(&GtkShell::on_main_load_changed), this);
    g_signal_connect(main_view_, "create", G_CALLBACK(&GtkShell::on_main_create), this);
    gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(main_view_));
    {
      std::lock_guard lock(mu_);
      window_alive_ = true;
      labels_.insert(std::string(kMainLabel));
    }
  }

  void set_icon(const std::string& path) {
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

  // ---- the content filter: tracker hosts never reached by a tab ----

  void prepare_content_filter() {
    if (config_.blocked_hosts.empty()) return;
    filter_rules_ = content_filter_rules(config_.blocked_hosts);
    // One compiled filter per list: its name carries the list's digest.
    GString_ digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, filter_rules_.c_str(),
                                                  static_cast<gssize>(filter_rules_.size())));
    filter_id_ = std::string("trackers-") + std::string(digest.get()).substr(0, 16);
    GString_ dir(g_build_filename(cache_dir_.c_str(), "content-filters", nullptr));
    filter_store_.reset(webkit_user_content_filter_store_new(dir.get()));
    webkit_user_content_filter_store_load(filter_store_.get(), filter_id_.c_str(), nullptr, &GtkShell::on_filter_loaded,
                                          this);
  }

  static void on_filter_loaded(GObject* store, GAsyncResult* result, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
    if (filter != nullptr) {
      self->use_filter(filter);
      return;
    }
    // Not compiled yet for this list: compile it in the background (tabs load meanwhile).
    GBytes* rules = g_bytes_new(self->filter_rules_.data(), self->filter_rules_.size());
    webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store), self->filter_id_.c_str(), rules,
                                          nullptr, &GtkShell::on_filter_saved, self);
    g_bytes_unref(rules);
  }

  static void on_filter_saved(GObject* store, GAsyncResult* result, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    GError* error = nullptr;
    WebKitUserContentFilter* filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
    if (error != nullptr) g_error_free(error);
    if (filter != nullptr) self->use_filter(filter);
  }

  void use_filter(WebKitUserContentFilter* filter) {
    filter_ = filter;  // keeps the reference for the life of the shell
    for (auto& [label, child] : children_) webkit_user_content_manager_add_filter(child.content, filter_);
  }

  // ---- the asset protocol ----

  static void serve_asset(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    // Only the main view reads the browser's own pages: a tab page can neither load, embed
    // nor fetch them.
    if (webkit_uri_scheme_request_get_web_view(request) != self->main_view_) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "not available");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto file = self->assets_ ? self->assets_(path ? path : "/") : std::nullopt;
    if (!file) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "asset not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto size = static_cast<gint64>(file->bytes.size());
    GBytes* bytes = g_bytes_new(file->bytes.data(), file->bytes.size());
    GPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    GPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_content_type(response.get(), file->content_type.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    // Module scripts and fonts are fetched in CORS mode; only our own origin may read them.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  }

  static gboolean child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    for (const auto& [label, child] : self->children_) {
      if (child.view != widget) continue;
      allocation->x = static_cast<int>(std::lround(child.rect.x));
      allocation->y = static_cast<int>(std::lround(child.rect.y));
      allocation->width = std::max(1, static_cast<int>(std::lround(child.rect.width)));
      allocation->height = std::max(1, static_cast<int>(std::lround(child.rect.height)));
      return TRUE;
    }
    return FALSE;
  }

  // ---- the main view: the browser's own pages only ----

  static gboolean on_main_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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
  void keep_main_view_home(const char* uri) {
    if (starts_with(uri, kStartUri)) return;
    webkit_web_view_load_uri(main_view_, kStartUri);
  }

  // The main view's own document stays one of the browser's pages: anything else started in
  // its top frame is stopped, and a web address opens as a new tab instead.
  static void on_main_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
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

  static GtkWidget* on_main_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (self->observer_ != nullptr && uri != nullptr) self->observer_->open_request(kMainLabel, uri);
    return nullptr;
  }

  // A page call. Only the main view's own pages, carrying this launch's key, are answered.
  static gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply,
                          gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    webkit_script_message_reply_ref(raw_reply);
    auto reply = std::make_shared<ReplyPtr>(raw_reply);
    auto fail = [&](const std::string& text) {
      webkit_script_message_reply_return_error_message(reply->get(), text.c_str());
    };
    const char* uri = webkit_web_view_get_uri(self->main_view_);
    if (!starts_with(uri, kStartUri)) {
      fail("Calls are only accepted from the browser's own pages");
      return TRUE;
    }
    GString_ text(jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr);
    nlohmann::json message;
    if (text) message = nlohmann::json::parse(text.get(), nullptr, false);
    if (!message.is_object() || !message.contains("key") || !message["key"].is_string() ||
        !equal_constant_time(message["key"].get<std::string>(), self->key_)) {
      fail("Invalid invocation key");
      return TRUE;
    }
    if (message.contains("subscribe") && message["subscribe"].is_string()) {
      self->subscribe(message["subscribe"].get<std::string>());
      GPtr<JSCValue> v(jsc_value_new_string(jsc_value_get_context(value), "null"));
      webkit_script_message_reply_return_value(reply->get(), v.get());
      return TRUE;
    }
    if (!message.contains("command") || !message["command"].is_string() || !self->handler_) {
      fail("Invalid call");
      return TRUE;
    }
    CallPayload payload;
    if (message.value("bytes", false)) {
      payload.bytes = true;
    } else if (message.contains("args") && message["args"].is_string()) {
      payload.json = message["args"].get<std::string>();
    }
    GPtr<JSCContext> js(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    auto js_shared = std::make_shared<GPtr<JSCContext>>(std::move(js));
    const std::string command = message["command"].get<std::string>();
    self->handler_(command, payload, [reply, js_shared](Result<std::string> result) {
      auto answer = [reply, js_shared, result = std::move(result)] {
        if (result) {
          GPtr<JSCValue> v(jsc_value_new_string(js_shared->get(), result->c_str()));
          webkit_script_message_reply_return_value(reply->get(), v.get());
        } else {
          webkit_script_message_reply_return_error_message(reply->get(), result.error().c_str());
        }
      };
      if (g_main_context_is_owner(g_main_context_default())) {
        answer();
      } else {
        // Answers jump ahead of rendering and idle work: a page waits on each one.
        using Task = std::function<void()>;
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_HIGH,
            +[](gpointer data) -> gboolean {
              (*static_cast<Task*>(data))();
              return G_SOURCE_REMOVE;
            },
            std::make_unique<Task>(std::move(answer)).release(),
            +[](gpointer data) { std::unique_ptr<Task>(static_cast<Task*>(data)); });
      }
    });
    return TRUE;
  }

  // ---- tab web views ----

  Result<void> create_child(const std::string& parent, const ChildWebviewSpec& wanted) {
    if (parent != kMainLabel || !window_exists(parent)) return Error{"window `" + parent + "` not found"};
    if (children_.contains(wanted.label) || wanted.label == kMainLabel) {
      return Error{"a webview with label `" + wanted.label + "` already exists"};
    }
    GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
    if (!wanted.init_script.empty()) {
      UserScriptPtr script(webkit_user_script_new(wanted.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
      webkit_user_content_manager_add_script(content.get(), script.get());
    }
    if (filter_ != nullptr) webkit_user_content_manager_add_filter(content.get(), filter_);
    // No message handler: pages in tabs cannot reach any native command.
    GPtr<WebKitSettings> settings(new_settings());
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                content.get(), "settings", settings.get(), nullptr));
    Child child;
    child.view = view;
    child.rect = wanted.rect;
    child.content = content.get();
    child.own_load = wanted.url;
    children_[wanted.label] = std::move(child);
    connect_tab_signals(WEBKIT_WEB_VIEW(view), wanted.label);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view);
    gtk_widget_hide(view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), wanted.url.c_str());
    {
      std::lock_guard lock(mu_);
      labels_.insert(wanted.label);
    }
    return {};
  }

  template <typename F>
  void connect(WebKitWebView* view, const char* signal, F handler, const std::string& label) {
    g_signal_connect_data(
        view, signal, G_CALLBACK(handler), new Hook{this, label},
        +[](gpointer data, GClosure*) { delete static_cast<Hook*>(data); }, GConnectFlags(0));
  }

  void connect_tab_signals(WebKitWebView* view, const std::string& label) {
    connect(view, "decide-policy", &GtkShell::on_tab_policy, label);
    connect(view, "load-changed", &GtkShell::on_tab_load_changed, label);
    connect(view, "load-failed", &GtkShell::on_tab_load_failed, label);
    connect(view, "load-failed-with-tls-errors", &GtkShell::on_tab_tls_failed, label);
    connect(view, "create", &GtkShell::on_tab_create, label);
    connect(view, "permission-request", &GtkShell::on_tab_permission, label);
    for (const char* property :
         {"notify::uri", "notify::title", "notify::estimated-load-progress", "notify::is-loading"}) {
      connect(view, property, &GtkShell::on_tab_notify, label);
    }
  }

  Child* child_of(const std::string& label) {
    auto it = children_.find(label);
    return it == children_.end() ? nullptr : &it->second;
  }

  // Checks a top-level navigation the page started itself; false when it must not go on.
  bool check_page_navigation(const std::string& label, WebKitWebView* view, const char* uri) {
    Child* child = child_of(label);
    if (child == nullptr || observer_ == nullptr || uri == nullptr) return true;
    if (!child->own_load.empty() && child->own_load == uri) {
      child->own_load.clear();
      return true;
    }
    if (!child->checked.empty() && child->checked == uri) {
      child->checked.clear();
      return true;
    }
    child->own_load.clear();
    auto decision = observer_->page_navigation(label, uri);
    switch (decision.action) {
      case NavigationDecision::Action::Allow:
        return true;
      case NavigationDecision::Action::Refuse:
        // Back to where the page was, or to nothing.
        child->refused = uri;
        if (webkit_web_view_can_go_back(view)) {
          webkit_web_view_go_back(view);
        } else {
          child->own_load = "about:blank";
          webkit_web_view_load_uri(view, "about:blank");
        }
        return false;
      case NavigationDecision::Action::LoadInstead:
        child->refused = uri;
        child->own_load = decision.url;
        webkit_web_view_load_uri(view, decision.url.c_str());
        return false;
    }
    return true;
  }

  static gboolean on_tab_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const std::string scheme = scheme_of(uri ? uri : "");
      // Web pages and the documents frames make of their own; never files or the browser's
      // own pages.
      if (scheme != "http" && scheme != "https" && scheme != "about" && scheme != "data" && scheme != "blob") {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // Links followed and forms sent are checked before any request leaves. The engine does
      // not say which frame they navigate; they are taken as the page's own navigations.
      // Other navigations (scripts, redirects) are checked when the top frame starts them.
      const auto kind = webkit_navigation_action_get_navigation_type(action);
      if (kind != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED && kind != WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED &&
          kind != WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED) {
        return FALSE;
      }
      GtkShell* self = hook->shell;
      Child* child = self->child_of(hook->label);
      if (child == nullptr || self->observer_ == nullptr || uri == nullptr) return FALSE;
      auto verdict = self->observer_->page_navigation(hook->label, uri);
      switch (verdict.action) {
        case NavigationDecision::Action::Allow:
          child->checked = uri;
          return FALSE;
        case NavigationDecision::Action::Refuse:
          webkit_policy_decision_ignore(decision);
          return TRUE;
        case NavigationDecision::Action::LoadInstead:
          webkit_policy_decision_ignore(decision);
          child->own_load = verdict.url;
          webkit_web_view_load_uri(view, verdict.url.c_str());
          return TRUE;
      }
      return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    const bool attachment = disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
    if (attachment || !webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    const guint status = webkit_uri_response_get_status_code(response);
    if (status >= 400 && webkit_uri_response_get_content_length(response) == 0) {
      // An error status with nothing to show: the page's error card says it instead.
      const char* uri = webkit_uri_response_get_uri(response);
      if (hook->shell->observer_ != nullptr) {
        std::string message = "HTTP " + std::to_string(status);
        if (const char* reason = soup_status_get_phrase(status); reason != nullptr && *reason != '\0') {
          message += std::string(" ") + reason;
        }
        hook->shell->observer_->load_failed(hook->label, uri ? uri : "", LoadFailureKind::Http, message);
      }
    }
    return FALSE;
  }

  static void on_tab_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    GtkShell* self = hook->shell;
    const char* uri = webkit_web_view_get_uri(view);
    // The view's address is the new document's only from the commit on. Navigations that the
    // policy step could not check (scripts, redirects) are checked there; the engine's tracker
    // filter has already kept tracker hosts from loading at all.
    if (event == WEBKIT_LOAD_COMMITTED) {
      if (!self->check_page_navigation(hook->label, view, uri)) return;
      if (self->observer_ != nullptr && uri != nullptr) self->observer_->committed(hook->label, uri);
    }
    self->mark_state(hook->label);
  }

  static gboolean on_tab_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    GtkShell* self = hook->shell;
    Child* child = self->child_of(hook->label);
    if (child == nullptr) return TRUE;
    const std::string failing = uri ? uri : "";
    // Stopped on purpose (a refused navigation, a stop, a download taking over): nothing to say.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
      self->mark_state(hook->label);
      return TRUE;
    }
    if (failing == child->refused) {
      self->mark_state(hook->label);
      return TRUE;
    }
    const std::string message = error && error->message ? error->message : "Load failed";
    if (self->observer_ != nullptr) {
      if (message.find("content blocker") != std::string::npos) {
        // The engine's tracker filter stopped it: report it as the guard does.
        (void)self->observer_->page_navigation(hook->label, failing);
      } else {
        const bool tls = error != nullptr && error->domain == G_TLS_ERROR;
        self->observer_->load_failed(hook->label, failing, tls ? LoadFailureKind::Tls : LoadFailureKind::Network,
                                     message);
      }
    }
    self->mark_state(hook->label);
    return TRUE;  // the page's own error card is shown, not the engine's
  }

  static gboolean on_tab_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                                    gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    GtkShell* self = hook->shell;
    std::string message = "The certificate of this site is not trusted";
    if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) message += " (unknown issuer)";
    if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) message += " (issued for another site)";
    if (flags & G_TLS_CERTIFICATE_EXPIRED) message += " (expired)";
    if (self->observer_ != nullptr)
      self->observer_->load_failed(hook->label, uri ? uri : "", LoadFailureKind::Tls, message);
    self->mark_state(hook->label);
    return TRUE;
  }

  // window.open and target="_blank": a new tab of the browser page, only after a gesture.
  static GtkWidget* on_tab_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (webkit_navigation_action_is_user_gesture(action) && uri != nullptr && hook->shell->observer_ != nullptr) {
      hook->shell->observer_->open_request(hook->label, uri);
    }
    return nullptr;
  }

  static void on_tab_notify(WebKitWebView*, GParamSpec*, gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    hook->shell->mark_state(hook->label);
  }

  // State reports are gathered and sent at most once per frame.
  void mark_state(const std::string& label) {
    Child* child = child_of(label);
    if (child == nullptr) return;
    child->state_dirty = true;
    if (state_timer_ == 0) {
      state_timer_ = g_timeout_add(
          16,
          +[](gpointer self_ptr) -> gboolean {
            auto* self = static_cast<GtkShell*>(self_ptr);
            self->state_timer_ = 0;
            self->flush_states();
            return G_SOURCE_REMOVE;
          },
          this);
    }
  }

  void flush_states() {
    for (auto& [label, child] : children_) {
      if (!child.state_dirty) continue;
      child.state_dirty = false;
      auto* view = WEBKIT_WEB_VIEW(child.view);
      ViewState state;
      const char* uri = webkit_web_view_get_uri(view);
      const char* title = webkit_web_view_get_title(view);
      state.url = uri ? uri : "";
      state.title = title ? title : "";
      state.is_loading = webkit_web_view_is_loading(view);
      state.progress = webkit_web_view_get_estimated_load_progress(view);
      state.can_go_back = webkit_web_view_can_go_back(view);
      state.can_go_forward = webkit_web_view_can_go_forward(view);
      if (child.sent_once && state.url == child.sent.url && state.title == child.sent.title &&
          state.is_loading == child.sent.is_loading && state.progress == child.sent.progress &&
          state.can_go_back == child.sent.can_go_back && state.can_go_forward == child.sent.can_go_forward) {
        continue;
      }
      child.sent = state;
      child.sent_once = true;
      if (observer_ != nullptr) observer_->state_changed(label, state);
    }
  }

  // ---- find in page ----

  void start_find(const std::string& label, const std::string& text, bool backwards, bool case_sensitive,
                  std::shared_ptr<std::promise<std::optional<unsigned>>> done) {
    Child* child = child_of(label);
    if (child == nullptr) {
      done->set_value(std::nullopt);
      return;
    }
    WebKitFindController* find = webkit_web_view_get_find_controller(WEBKIT_WEB_VIEW(child->view));
    guint32 options = WEBKIT_FIND_OPTIONS_WRAP_AROUND;
    if (!case_sensitive) options |= WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE;
    if (backwards) options |= WEBKIT_FIND_OPTIONS_BACKWARDS;
    struct Pending {
      std::shared_ptr<std::promise<std::optional<unsigned>>> done;
      gulong counted = 0;
      WebKitFindController* find;
      bool answered = false;
    };
    auto* pending = new Pending{std::move(done), 0, find};
    pending->counted = g_signal_connect_data(
        find, "counted-matches", G_CALLBACK(+[](WebKitFindController* f, guint count, gpointer p) {
          auto* pend = static_cast<Pending*>(p);
          if (!pend->answered) {
            pend->answered = true;
            pend->done->set_value(count);
          }
          g_signal_handler_disconnect(f, pend->counted);
        }),
        pending,
        +[](gpointer p, GClosure*) {
          auto* pend = static_cast<Pending*>(p);
          if (!pend->answered) pend->done->set_value(0u);
          delete pend;
        },
        GConnectFlags(0));
    webkit_find_controller_count_matches(find, text.c_str(), options, G_MAXUINT);
    webkit_find_controller_search(find, text.c_str(), options, G_MAXUINT);
  }

  // ---- downloads ----

  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    const std::string id = "dl-" + std::to_string(++self->download_count_);
    Download d{WEBKIT_DOWNLOAD(g_object_ref(download)), {}, {}};
    d.info.id = id;
    WebKitWebView* view = webkit_download_get_web_view(download);
    d.info.label = std::string(kMainLabel);
    for (const auto& [label, child] : self->children_) {
      if (WEBKIT_WEB_VIEW(child.view) == view) d.info.label = label;
    }
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    d.info.url = uri ? uri : "";
    self->downloads_.emplace(id, std::move(d));
    g_object_set_data_full(G_OBJECT(download), "tovren-id", g_strdup(id.c_str()), g_free);
    g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkShell::on_download_destination), self);
    g_signal_connect(download, "received-data", G_CALLBACK(&GtkShell::on_download_data), self);
    g_signal_connect(download, "finished", G_CALLBACK(&GtkShell::on_download_finished), self);
    g_signal_connect(download, "failed", G_CALLBACK(&GtkShell::on_download_failed), self);
  }

  Download* download_of(WebKitDownload* download) {
    const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "tovren-id"));
    if (id == nullptr) return nullptr;
    auto it = downloads_.find(id);
    return it == downloads_.end() ? nullptr : &it->second;
  }

  void report(Download& d) {
    if (observer_ != nullptr) observer_->download(d.info);
  }

  // Reserves a name no file has yet in the download folder ("name (1).ext", ...) by creating
  // it empty; the data goes to a hidden part file renamed over it at the end.
  static gboolean on_download_destination(WebKitDownload* download, gchar* suggested, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    Download* d = self->download_of(download);
    if (d == nullptr) return FALSE;
    g_mkdir_with_parents(self->download_dir_.c_str(), 0700);
    const std::string base = safe_file_name(suggested ? suggested : "");
    std::string path;
    std::string name;
    for (int n = 0; n < 10000; ++n) {
      name = numbered(base, n);
      path = self->download_dir_ + "/" + name;
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      path.clear();
    }
    if (path.empty()) {
      webkit_download_cancel(download);
      return TRUE;
    }
    d->info.file_name = name;
    d->info.path = path;
    d->part_path = self->download_dir_ + "/." + name + ".part";
    GString_ part_uri(g_filename_to_uri(d->part_path.c_str(), nullptr, nullptr));
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, part_uri.get());
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (response != nullptr) d->info.total_bytes = webkit_uri_response_get_content_length(response);
    self->report(*d);
    return TRUE;
  }

  static void on_download_data(WebKitDownload* download, guint64, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    Download* d = self->download_of(download);
    if (d == nullptr) return;
    d->info.received_bytes = webkit_download_get_received_data_length(download);
    if (d->info.total_bytes == 0) {
      if (WebKitURIResponse* response = webkit_download_get_response(download)) {
        d->info.total_bytes = webkit_uri_response_get_content_length(response);
      }
    }
    // At most one progress report per 100 ms.
    const gint64 now = g_get_monotonic_time();
    if (now - self->last_download_report_ < 100000) return;
    self->last_download_report_ = now;
    self->report(*d);
  }

  static void on_download_failed(WebKitDownload* download, GError* error, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    Download* d = self->download_of(download);
    if (d == nullptr) return;
    d->info.state = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
                        ? DownloadInfo::State::Cancelled
                        : DownloadInfo::State::Failed;
    // Nothing stays behind: neither the part file nor the reserved name.
    if (!d->part_path.empty()) ::unlink(d->part_path.c_str());
    if (!d->info.path.empty()) ::unlink(d->info.path.c_str());
    d->info.path.clear();
    // "finished" follows "failed": the part is already gone.
    d->part_path.clear();
    self->report(*d);
  }

  static void on_download_finished(WebKitDownload* download, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
    Download* d = self->download_of(download);
    if (d == nullptr) return;
    if (d->info.state == DownloadInfo::State::Running) {
      d->info.received_bytes = webkit_download_get_received_data_length(download);
      if (!d->part_path.empty() && ::rename(d->part_path.c_str(), d->info.path.c_str()) == 0) {
        d->info.state = DownloadInfo::State::Finished;
        d->info.total_bytes = std::max<std::uint64_t>(d->info.total_bytes, d->info.received_bytes);
      } else {
        d->info.state = DownloadInfo::State::Failed;
        if (!d->part_path.empty()) ::unlink(d->part_path.c_str());
        if (!d->info.path.empty()) ::unlink(d->info.path.c_str());
      }
      self->report(*d);
    }
    const std::string id = d->info.id;
    WebKitDownload* held = d->download;
    self->downloads_.erase(id);
    g_object_unref(held);
  }

  // ---- permissions: denied unless the user allows them in the page's prompt ----

  static std::string permission_kind(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return "geolocation";
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return "notifications";
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
      if (webkit_user_media_permission_is_for_display_device(media)) return "screen";
      const bool audio = webkit_user_media_permission_is_for_audio_device(media);
      const bool video = webkit_user_media_permission_is_for_video_device(media);
      return audio && video ? "camera-microphone" : video ? "camera" : "microphone";
    }
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return "clipboard";
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return "pointer-lock";
    if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return "media-keys";
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return "device-info";
    if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return "storage-access";
    return "other";
  }

  static gboolean on_tab_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
    auto* hook = static_cast<Hook*>(data);
    GtkShell* self = hook->shell;
    if (self->observer_ == nullptr) {
      webkit_permission_request_deny(request);
      return TRUE;
    }
    const std::string id = "perm-" + std::to_string(++self->permission_count_);
    PermissionInfo info;
    info.id = id;
    info.label = hook->label;
    info.kind = permission_kind(request);
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr) {
      GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
      if (parsed != nullptr) {
        info.origin =
            std::string(g_uri_get_scheme(parsed)) + "://" + (g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
        if (g_uri_get_port(parsed) > 0) info.origin += ":" + std::to_string(g_uri_get_port(parsed));
        g_uri_unref(parsed);
      }
    }
    Permission p{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), hook->label};
    p.timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, self->config_.permission_timeout_ms,
        +[](gpointer d) -> gboolean {
          auto* pid = static_cast<std::pair<GtkShell*, std::string>*>(d);
          pid->first->settle_permission(pid->second, false, /*from_timer=*/true);
          return G_SOURCE_REMOVE;
        },
        new std::pair<GtkShell*, std::string>(self, id),
        +[](gpointer d) { delete static_cast<std::pair<GtkShell*, std::string>*>(d); });
    self->permissions_.emplace(id, p);
    self->observer_->permission_request(info);
    return TRUE;
  }

  void settle_permission(const std::string& id, bool allow, bool from_timer = false) {
    auto it = permissions_.find(id);
    if (it == permissions_.end()) return;
    Permission p = it->second;
    permissions_.erase(it);
    if (!from_timer && p.timer != 0) g_source_remove(p.timer);
    if (allow) {
      webkit_permission_request_allow(p.request);
    } else {
      webkit_permission_request_deny(p.request);
    }
    g_object_unref(p.request);
    if (observer_ != nullptr) observer_->permission_settled(id, allow);
  }

  // ---- requests ----

  WebKitWebView* view_for(const std::string& label) {
    if (label == kMainLabel) return main_view_;
    auto it = children_.find(label);
    return it == children_.end() ? nullptr : WEBKIT_WEB_VIEW(it->second.view);
  }

  void apply(const std::string& label, const WebviewRequest& request) {
    WebKitWebView* view = view_for(label);
    if (view == nullptr) return;
    auto child = children_.find(label);
    std::visit(
        [&](const auto& r) {
          using T = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<T, req::Move>) {
            if (child == children_.end()) return;
            child->second.rect.x = r.x;
            child->second.rect.y = r.y;
            gtk_widget_queue_resize(overlay_);
          } else if constexpr (std::is_same_v<T, req::Resize>) {
            if (child == children_.end()) return;
            child->second.rect.width = r.width;
            child->second.rect.height = r.height;
            gtk_widget_queue_resize(overlay_);
          } else if constexpr (std::is_same_v<T, req::Navigate>) {
            if (child != children_.end()) child->second.own_load = r.url;
            webkit_web_view_load_uri(view, r.url.c_str());
          } else if constexpr (std::is_same_v<T, req::Evaluate>) {
            webkit_web_view_evaluate_javascript(view, r.script.c_str(), static_cast<gssize>(r.script.size()), nullptr,
                                                nullptr, nullptr, nullptr, nullptr);
          } else if constexpr (std::is_same_v<T, req::Show>) {
            gtk_widget_show(GTK_WIDGET(view));
          } else if constexpr (std::is_same_v<T, req::Hide>) {
            if (child != children_.end()) gtk_widget_hide(GTK_WIDGET(view));
          } else if constexpr (std::is_same_v<T, req::Reload>) {
            webkit_web_view_reload(view);
          } else if constexpr (std::is_same_v<T, req::ClearBrowsingData>) {
            WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_.get());
            webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, nullptr, nullptr);
          } else if constexpr (std::is_same_v<T, req::Close>) {
            if (child == children_.end()) return;
            close_child(child);
          } else if constexpr (std::is_same_v<T, req::GoBack>) {
            if (child != children_.end()) webkit_web_view_go_back(view);
          } else if constexpr (std::is_same_v<T, req::GoForward>) {
            if (child != children_.end()) webkit_web_view_go_forward(view);
          } else if constexpr (std::is_same_v<T, req::Stop>) {
            if (child != children_.end()) webkit_web_view_stop_loading(view);
          } else if constexpr (std::is_same_v<T, req::FindClear>) {
            if (child != children_.end())
              webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
          } else if constexpr (std::is_same_v<T, req::Zoom>) {
            if (child != children_.end()) webkit_web_view_set_zoom_level(view, r.level);
          }
        },
        request);
  }

  void close_child(std::map<std::string, Child, std::less<>>::iterator child) {
    // Its open permission prompts are denied.
    std::vector<std::string> asked;
    for (const auto& [id, p] : permissions_) {
      if (p.label == child->first) asked.push_back(id);
    }
    for (const auto& id : asked) settle_permission(id, false);
    gtk_widget_destroy(child->second.view);
    children_.erase(child);
  }

  WindowConfig config_;
  AssetProvider assets_;
  std::string key_;
  std::string event_entry_;
  CallHandler handler_;
  ViewObserver* observer_ = nullptr;
  GPtr<WebKitWebContext> context_;
  std::string cache_dir_;
  std::string download_dir_;
  GtkWidget* window_ = nullptr;   // owned by GTK's toplevel list
  GtkWidget* overlay_ = nullptr;  // owned by the window
  WebKitWebView* main_view_ = nullptr;
  std::map<std::string, Child, std::less<>> children_;  // UI thread only

  // UI thread only.
  std::set<std::string> subscribed_;        // events the main view's document listens for
  std::vector<std::string> pending_opens_;  // open requests waiting for a listener
  guint state_timer_ = 0;
  std::map<std::string, Download> downloads_;
  std::uint64_t download_count_ = 0;
  gint64 last_download_report_ = 0;
  std::map<std::string, Permission> permissions_;
  std::uint64_t permission_count_ = 0;
  std::string filter_rules_;
  std::string filter_id_;
  GPtr<WebKitUserContentFilterStore> filter_store_;
  WebKitUserContentFilter* filter_ = nullptr;

  mutable std::mutex mu_;
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
  bool window_alive_ = false;
  std::set<std::string, std::less<>> labels_;
};

// Without a GPU, WebKit's GL path runs on a software rasteriser that costs start-up time
// and memory; its CPU rasteriser is faster there. A render node means a real GPU.
void prefer_cpu_rendering_without_gpu() {
  GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
  bool gpu = false;
  if (dri != nullptr) {
    while (const char* name = g_dir_read_name(dri)) gpu = gpu || g_str_has_prefix(name, "renderD");
    g_dir_close(dri);
  }
  if (!gpu) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);  // an explicit choice wins
}

}  // namespace

int run_gtk_shell(const WindowConfig& config, AssetProvider assets, const std::function<CallHandler(Shell&)>& attach) {
  prefer_cpu_rendering_without_gpu();
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  GtkShell shell(config, std::move(assets));
  shell.set_call_handler(attach(shell));
  return shell.run();
}

std::optional<int> hand_over_to_running_browser(const std::vector<std::string>& addresses) {
  const std::string id(kApplicationId);
  GtkApplication* app = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app), nullptr, &error)) {
    // No session bus, or the name is taken in some other way: run on our own.
    if (error != nullptr) g_error_free(error);
    g_object_unref(app);
    return std::nullopt;
  }
  if (!g_application_get_is_remote(G_APPLICATION(app))) {
    g_browser_app = app;  // kept for the life of the process; answers later launches
    return std::nullopt;
  }
  std::vector<char*> argv;
  std::string self = "tovren-browser";
  argv.push_back(self.data());
  std::vector<std::string> copies(addresses);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int status = g_application_run(G_APPLICATION(app), static_cast<int>(argv.size() - 1), argv.data());
  g_object_unref(app);
  return status;
}

std::string default_download_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (dir != nullptr && *dir != '\0' && std::string_view(dir) != g_get_home_dir()) return dir;
  GString_ fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
  return fallback.get();
}

}  // namespace tovren::shell
