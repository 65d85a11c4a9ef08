#include "shell/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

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

// The page-side half of the bridge. It captures everything it uses before any page
// script runs, so a page can neither read the key nor intercept it by replacing globals.
std::string bridge_script(const std::string& key) {
  return R"JS((() => {
  "use strict";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tovren;
  if (!handler) return;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  const ArrayBufferCtor = ArrayBuffer;
  const PromiseCtor = Promise;
  const key = ")JS" +
         key + R"JS(";
  const invoke = (command, args) => new PromiseCtor((resolve, reject) => {
    const bytes = args instanceof ArrayBufferCtor || isView(args);
    const message = '{"key":' + stringify(key) + ',"command":' + stringify(String(command)) +
      (bytes ? ',"bytes":true}' : ',"args":' + stringify(stringify(args === undefined ? {} : args) ?? "{}") + "}");
    post(message).then(
      (text) => resolve(parse(text)),
      (error) => reject(error && typeof error.message === "string" ? error.message : String(error)));
  });
  Object.defineProperty(window, "__TOVREN__", {
    value: Object.freeze({ invoke }),
    writable: false, configurable: false, enumerable: false,
  });
})();)JS";
}

class GtkShell final : public Shell {
 public:
  GtkShell(const WindowConfig& config, AssetProvider assets) : assets_(std::move(assets)), key_(new_invocation_key()) {
    build_context();
    build_window(config);
  }

  ~GtkShell() override = default;

  void set_call_handler(CallHandler handler) { handler_ = std::move(handler); }

  int run() {
    gtk_widget_show_all(window_);
    webkit_web_view_load_uri(main_view_, kStartUri);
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

 private:
  struct Child {
    GtkWidget* view;  // owned by the overlay
    Rect rect;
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

  void build_context() {
    GString_ data_dir(g_build_filename(g_get_user_data_dir(), "tovren-browser", nullptr));
    GString_ cache_dir(g_build_filename(g_get_user_cache_dir(), "tovren-browser", nullptr));
    GPtr<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr)));
    context_.reset(webkit_web_context_new_with_website_data_manager(manager.get()));
    webkit_web_context_register_uri_scheme(context_.get(), kScheme, &GtkShell::serve_asset, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_local(security, kScheme);
  }

  static WebKitSettings* new_settings() {
    WebKitSettings* settings = webkit_settings_new();
    // These machines have no GPU: GL would run on a software rasteriser and only cost
    // start-up time and memory.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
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
    UserScriptPtr script(webkit_user_script_new(bridge_script(key_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(content.get(), script.get());
    GPtr<WebKitSettings> settings(new_settings());
    main_view_ =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                     content.get(), "settings", settings.get(), nullptr));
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

  static void serve_asset(WebKitURISchemeRequest* request, gpointer self_ptr) {
    auto* self = static_cast<GtkShell*>(self_ptr);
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
    if (uri == nullptr || !g_str_has_prefix(uri, "tovren://")) {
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
    // No message handler: pages in tabs cannot reach any native command.
    GPtr<WebKitSettings> settings(new_settings());
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                content.get(), "settings", settings.get(), nullptr));
    children_[wanted.label] = Child{view, wanted.rect};
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view);
    gtk_widget_hide(view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), wanted.url.c_str());
    {
      std::lock_guard lock(mu_);
      labels_.insert(wanted.label);
    }
    return {};
  }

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
            gtk_widget_destroy(child->second.view);
            children_.erase(child);
          }
        },
        request);
  }

  AssetProvider assets_;
  std::string key_;
  CallHandler handler_;
  GPtr<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;   // owned by GTK's toplevel list
  GtkWidget* overlay_ = nullptr;  // owned by the window
  WebKitWebView* main_view_ = nullptr;
  std::map<std::string, Child, std::less<>> children_;  // UI thread only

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

}  // namespace tovren::shell
