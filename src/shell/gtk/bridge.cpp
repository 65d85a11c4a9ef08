#include "shell/gtk/gtk_shell_impl.hpp"

#include <sys/random.h>

#include <nlohmann/json.hpp>

#include "page_scripts/page_scripts.hpp"

namespace tovren::shell::gtk {

namespace {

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

}  // namespace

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

// The page-side half of the bridge with this launch's key and event entry written in.
std::string bridge_script(const std::string& key, const std::string& event_entry) {
  return replace_all(replace_all(std::string(page_scripts::bridge_js), "@TOVREN_KEY@", key), "@TOVREN_EVENT_ENTRY@",
                     event_entry);
}

void GtkShell::deliver(const std::string& name, std::string json) {
  if (!subscribed_.contains(name)) {
    // Addresses to open must not be lost while the page is still loading.
    if (name == "open_request") pending_opens_.push_back(std::move(json));
    return;
  }
  // The same function body for every event, its values handed over as arguments: the engine
  // compiles and caches it once. A script text of its own per event was compiled anew each
  // time and its code kept in the engine's cache, which grew by tens of MiB over hundreds of
  // tabs.
  static constexpr const char* kBody = "const f = window[entry]; if (typeof f === \"function\") f(name, data);";
  GString_ data(g_utf8_make_valid(json.c_str(), static_cast<gssize>(json.size())));
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "entry", g_variant_new_string(event_entry_.c_str()));
  g_variant_builder_add(&args, "{sv}", "name", g_variant_new_string(name.c_str()));
  g_variant_builder_add(&args, "{sv}", "data", g_variant_new_string(data.get()));
  GVariant* values = g_variant_ref_sink(g_variant_builder_end(&args));
  webkit_web_view_call_async_javascript_function(main_view_, kBody, -1, values, nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(values);
}

void GtkShell::subscribe(const std::string& name) {
  if (!subscribed_.insert(name).second) return;
  if (name != "open_request") return;
  auto pending = std::move(pending_opens_);
  pending_opens_.clear();
  for (auto& json : pending) deliver(name, std::move(json));
}

void GtkShell::queue_open(const std::string& url, const char* source) {
  nlohmann::ordered_json j;
  j["url"] = url;
  j["source"] = source;
  deliver("open_request", j.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace));
}

void GtkShell::serve_asset(WebKitURISchemeRequest* request, gpointer self_ptr) {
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

// A page call. Only the main view's own pages, carrying this launch's key, are answered.
gboolean GtkShell::on_call(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* raw_reply,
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

}  // namespace tovren::shell::gtk
