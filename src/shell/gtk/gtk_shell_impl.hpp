// The GTK shell's one class, shared by the files that implement it by concern:
// gtk_shell.cpp (the application, the Shell interface and requests to views), window.cpp
// (the web context, the window and the main view's policy), bridge.cpp (the asset protocol,
// page calls and events), tab_views.cpp (tab web views, their navigation policy, state and
// find), spare_view.cpp (the tab view kept warm for the next tab), downloads.cpp,
// permissions.cpp, content_filter.cpp and web_processes.cpp (memory limits, views whose web
// process ended).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/gtk/gtk_shell.hpp"

namespace tovren::shell::gtk {

inline constexpr const char* kScheme = "tovren";
inline constexpr const char* kOrigin = "tovren://app";
inline constexpr const char* kStartUri = "tovren://app/";
inline constexpr const char* kHandlerName = "tovren";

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
std::string new_invocation_key();

// The page-side half of the bridge with this launch's key and event entry written in.
std::string bridge_script(const std::string& key, const std::string& event_entry);

inline bool starts_with(const char* text, std::string_view prefix) {
  return text != nullptr && std::string_view(text).starts_with(prefix);
}

// Whether a response asks to be saved rather than shown (Content-Disposition: attachment).
inline bool is_attachment(WebKitURIResponse* response) {
  SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
  const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
  return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

inline std::string scheme_of(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string s(uri.substr(0, colon));
  for (auto& c : s) c = static_cast<char>(g_ascii_tolower(c));
  return s;
}

class GtkShell final : public Shell {
 public:
  GtkShell(const WindowConfig& config, AssetProvider assets);
  ~GtkShell() override = default;

  void set_call_handler(CallHandler handler) { handler_ = std::move(handler); }
  int run();

  // ---- Shell ----
  void post(std::function<void()> task) override;
  bool window_exists(std::string_view label) const override;
  bool webview_exists(std::string_view label) const override;
  Result<void> add_child_webview(std::string_view parent, ChildWebviewSpec wanted) override;
  void request(std::string_view label, WebviewRequest request) override;
  std::optional<unsigned> find_in_page(std::string_view label, std::string text, bool backwards,
                                       bool case_sensitive) override;
  void emit_event(std::string_view name, std::string json) override;
  void set_observer(ViewObserver* observer) override { observer_ = observer; }
  void cancel_download(std::string_view id) override;
  Result<std::string> save_page_download(std::string url, std::string file_name) override;
  void answer_permission(std::string_view id, bool allow) override;
  void set_shield_exceptions(std::vector<std::string> sites, std::function<void()> applied) override;

 private:
  struct Child {
    GtkWidget* view = nullptr;  // owned by the overlay
    Rect rect;
    WebKitUserContentManager* content = nullptr;  // owned by the view
    std::string init_script;                      // run at the start of each top-level document
    std::string own_load;                         // an address this shell sent the view to
    std::string refused;                          // the last address refused, reported once
    std::string checked;                          // an address the guard let through already
    bool state_dirty = false;
    ViewState sent;
    bool sent_once = false;
    bool process_ended = false;   // its web process is gone; the view is being closed
    bool covered = false;         // mapped but invisible and click-through until first shown
    bool awaiting_blank = false;  // a spare taken while starting; own_load follows its empty document
    std::string cut_short;        // an own load the engine cut short once, and that was tried again
    std::set<std::string> hosts;  // of the top-level pages it has shown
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

  static gboolean drain(gpointer self_ptr);

  // ---- events to the main view ----
  void deliver(const std::string& name, std::string json);
  void subscribe(const std::string& name);
  void queue_open(const std::string& url, const char* source);
  static int on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self_ptr);

  // ---- set-up ----
  void build_context();
  static WebKitSettings* new_settings();
  void build_window(const WindowConfig& config);
  void set_icon(const std::string& path);

  // ---- the content filter: tracker hosts never reached by a tab, except on sites with the
  //      shield off, which also get no initialization script ----
  void prepare_content_filter();
  void compile_filter();
  static void on_filter_loaded(GObject* store, GAsyncResult* result, gpointer job_ptr);
  static void on_filter_saved(GObject* store, GAsyncResult* result, gpointer job_ptr);
  void filter_ready(std::uint64_t generation, const std::string& id, WebKitUserContentFilter* filter);
  void use_filter(WebKitUserContentFilter* filter, const std::string& id);
  void settle_filter_waiting();
  void install_init_script(Child& child);

  // ---- the asset protocol ----
  static void serve_asset(WebKitURISchemeRequest* request, gpointer self_ptr);

  // ---- the main view: the browser's own pages only ----
  static gboolean on_main_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer);
  void keep_main_view_home(const char* uri);
  static void on_main_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr);
  static GtkWidget* on_main_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self_ptr);
  static gboolean on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply,
                          gpointer self_ptr);

  // ---- tab web views ----
  Result<void> create_child(const std::string& parent, const ChildWebviewSpec& wanted);
  // A tab view with its own content manager (the tracker filter in it once compiled), not yet
  // placed or loading anything.
  GtkWidget* new_tab_view();

  // ---- the spare tab view: made ahead of need, taken by the next tab ----
  void make_spare();
  void make_spare_soon();
  enum class SpareUse { Ready, EvenStarting };
  GtkWidget* take_spare(SpareUse use);
  static void on_spare_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr);
  static void on_spare_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self_ptr);

  // ---- an address handed over by another program, loading in the spare before the page asks
  //      for its tab; the tab's view takes it when its address and script are the same ----
  void preload_launcher_tab(const std::string& address);
  void start_preload();
  // The preloaded view for `wanted` (with the shell's reference), or nullptr; `committed` tells
  // whether its document is already the address's.
  GtkWidget* take_preload(const ChildWebviewSpec& wanted, bool& committed);
  void drop_preload();
  void spoil_preload();
  // Where a preloaded view is laid out before the page places it: where the page last placed
  // a tab view, else the content area of the page's usual layout.
  Rect preload_rect() const;
  // A view made visible and clickable again once the page shows or hides it.
  void uncover(Child& child);
  static gboolean on_preload_expired(gpointer self_ptr);
  static void on_preload_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr);
  static gboolean on_preload_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    gpointer self_ptr);
  template <typename F>
  void connect(WebKitWebView* view, const char* signal, F handler, const std::string& label) {
    g_signal_connect_data(
        view, signal, G_CALLBACK(handler), new Hook{this, label},
        +[](gpointer data, GClosure*) { delete static_cast<Hook*>(data); }, GConnectFlags(0));
  }
  void connect_tab_signals(WebKitWebView* view, const std::string& label);
  Child* child_of(const std::string& label);
  static gboolean child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr);
  bool check_page_navigation(const std::string& label, WebKitWebView* view, const char* uri);
  static gboolean on_tab_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer data);
  static void on_tab_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static void on_blank_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean on_tab_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data);
  static gboolean on_tab_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                                    gpointer data);
  static GtkWidget* on_tab_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data);
  static void on_tab_notify(WebKitWebView*, GParamSpec*, gpointer data);
  static gboolean on_tab_key(GtkWidget*, GdkEventKey* event, gpointer data);
  static gboolean on_main_key(GtkWidget*, GdkEventKey* event, gpointer self_ptr);
  void keyboard_leaves(GtkWidget* view);
  void mark_state(const std::string& label);
  void flush_states();
  // What a closed tab leaves in the shared profile: the data of the sites it showed goes,
  // unless another view showed them too.
  static void note_host(Child& child, const char* uri);
  void clear_site_data(const std::string& label);
  static void on_site_data_fetched(GObject* manager, GAsyncResult* result, gpointer job_ptr);

  // ---- web processes: memory limits, and views whose process ended ----
  static void limit_network_process_memory();
  static WebKitWebContext* new_web_context(WebKitWebsiteDataManager* manager);
  static void on_tab_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
  static void on_main_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self_ptr);

  // ---- find in page ----
  void start_find(const std::string& label, const std::string& text, bool backwards, bool case_sensitive,
                  std::shared_ptr<std::promise<std::optional<unsigned>>> done);

  // ---- downloads ----
  static void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr);
  Download* download_of(WebKitDownload* download);
  void report(Download& d);
  static gboolean on_download_destination(WebKitDownload* download, gchar* suggested, gpointer self_ptr);
  static void on_download_data(WebKitDownload* download, guint64, gpointer self_ptr);
  static void on_download_failed(WebKitDownload* download, GError* error, gpointer self_ptr);
  static void on_download_finished(WebKitDownload* download, gpointer self_ptr);
  // A file the main view's page made, asked for (again) from here; see save_page_download.
  struct PageDownload {
    GtkShell* shell;
    std::string url;
    std::string name;
    std::string id;
    int attempt;  // 1 for the first request
  };
  static constexpr int kPageDownloadAttempts = 5;
  bool start_page_download(const PageDownload& p);
  static gboolean retry_page_download(gpointer data);

  // ---- permissions: denied unless the user allows them in the page's prompt ----
  static std::string permission_kind(WebKitPermissionRequest* request);
  static gboolean on_tab_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data);
  void settle_permission(const std::string& id, bool allow, bool from_timer = false);

  // ---- requests ----
  WebKitWebView* view_for(const std::string& label);
  void apply(const std::string& label, const WebviewRequest& request);
  void close_child(std::map<std::string, Child, std::less<>>::iterator child);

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
  std::map<std::string, double, std::less<>> zoom_levels_;  // per tab label, once zoomed
  std::uint64_t permission_count_ = 0;
  std::string filter_id_;       // of filter_
  std::string base_filter_id_;  // the compiled filter for no sites with the shield off
  GPtr<WebKitUserContentFilterStore> filter_store_;
  WebKitUserContentFilter* filter_ = nullptr;  // referenced
  std::vector<std::string> shield_off_sites_;
  std::uint64_t filter_generation_ = 0;
  bool filter_started_ = false;                        // the first compile runs once the window shows
  std::vector<std::function<void()>> filter_waiting_;  // answered when the current list is in place
  GtkWidget* spare_ = nullptr;                         // referenced, in no container; its page process up, no history
  bool spare_ready_ = false;                           // its empty document has loaded
  guint spare_timer_ = 0;
  std::optional<Rect> last_tab_rect_;  // where the page last placed a tab view
  struct Preload {
    std::optional<ChildWebviewSpec> wanted;  // waiting for the spare and the tracker filter
    GtkWidget* view = nullptr;               // referenced; in the overlay, covered, once loading
    Child child;                             // its content manager, initialization script and rect
    std::string url;
    std::vector<std::string> sites;  // the sites with the shield off it was made under
    bool committed = false;
    guint timer = 0;
  } preload_;

  mutable std::mutex mu_;
  std::deque<std::function<void()>> queue_;
  bool drain_scheduled_ = false;
  bool window_alive_ = false;
  std::set<std::string, std::less<>> labels_;
};

}  // namespace tovren::shell::gtk
