// Helpers for desktop tests that run the GTK shell in-process under Xvfb: find the main and tab
// web views, run scripts in them, wait, and a proxy that records which hosts were asked for.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "network_shield/network_shield.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell.hpp"

namespace view_probe {

using namespace std::chrono_literals;

inline bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

inline GtkWidget* overlay() {
  GList* tops = gtk_window_list_toplevels();
  GtkWidget* found = nullptr;
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    if (GTK_IS_BIN(w) && GTK_IS_OVERLAY(gtk_bin_get_child(GTK_BIN(w)))) found = gtk_bin_get_child(GTK_BIN(w));
  }
  g_list_free(tops);
  return found;
}

inline WebKitWebView* main_view() {
  GtkWidget* o = overlay();
  return o ? WEBKIT_WEB_VIEW(gtk_bin_get_child(GTK_BIN(o))) : nullptr;
}

inline std::vector<WebKitWebView*> tab_views() {
  std::vector<WebKitWebView*> out;
  GtkWidget* o = overlay();
  if (o == nullptr) return out;
  GtkWidget* main = gtk_bin_get_child(GTK_BIN(o));
  GList* children = gtk_container_get_children(GTK_CONTAINER(o));
  for (GList* l = children; l != nullptr; l = l->next) {
    if (l->data != main && WEBKIT_IS_WEB_VIEW(l->data)) out.push_back(WEBKIT_WEB_VIEW(l->data));
  }
  g_list_free(children);
  return out;
}

// The tab view created last.
inline WebKitWebView* tab_view() {
  auto views = tab_views();
  return views.empty() ? nullptr : views.back();
}

// Hands a script's value (JSON text, "null" for none) to the promise `data` holds, and frees
// both.
inline void settle(gpointer data, JSCValue* value) {
  std::unique_ptr<std::shared_ptr<std::promise<std::string>>> p(
      static_cast<std::shared_ptr<std::promise<std::string>>*>(data));
  std::string out = "null";
  if (value != nullptr) {
    char* json = jsc_value_to_json(value, 0);
    if (json != nullptr) out = json;
    g_free(json);
    g_object_unref(value);
  }
  (*p)->set_value(out);
}

// Runs `script` in `view` (found on the UI thread) and answers its value as JSON text; a
// promise is awaited.
inline std::string eval(tovren::shell::Shell& shell, std::function<WebKitWebView*()> view, const std::string& script) {
  auto done = std::make_shared<std::promise<std::string>>();
  auto fut = done->get_future();
  shell.post([&, done] {
    WebKitWebView* v = view();
    if (v == nullptr) {
      done->set_value("null");
      return;
    }
    auto* holder = new std::shared_ptr<std::promise<std::string>>(done);
    const std::string body = "return await (" + script + ");";
    webkit_web_view_call_async_javascript_function(
        v, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          settle(data, webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        },
        holder);
  });
  if (fut.wait_for(20s) != std::future_status::ready) return "null";
  return fut.get();
}

// Runs `script` as it stands (statements allowed; a promise is not awaited) in the view `find`
// picks on the UI thread; its value as JSON text ("null" when there is no such view or no answer
// within 10 s).
inline std::string evaluate(tovren::shell::Shell& shell, std::function<WebKitWebView*()> find,
                            const std::string& script) {
  auto done = std::make_shared<std::promise<std::string>>();
  auto fut = done->get_future();
  shell.post([find, script, done] {
    WebKitWebView* v = find();
    if (v == nullptr) {
      done->set_value("null");
      return;
    }
    webkit_web_view_evaluate_javascript(
        v, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
          settle(data, webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        },
        new std::shared_ptr<std::promise<std::string>>(done));
  });
  if (fut.wait_for(10s) != std::future_status::ready) return "null";
  return fut.get();
}

// A proxy that answers every request with an empty page and notes each request line.
class RecordingProxy {
 public:
  RecordingProxy() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    ::listen(fd_, 16);
    thread_ = std::thread([this] {
      for (;;) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        char buf[4096];
        ssize_t n = ::recv(c, buf, sizeof buf - 1, 0);
        if (n > 0) {
          const std::string text(buf, static_cast<std::size_t>(n));
          std::lock_guard lock(mu_);
          seen_.push_back(text.substr(0, text.find("\r\n")));
        }
        const char* reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        (void)::send(c, reply, std::strlen(reply), MSG_NOSIGNAL);
        ::close(c);
      }
    });
    thread_.detach();
  }
  int port() const { return port_; }
  std::vector<std::string> seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }
  // Whether any request so far named `text` in its request line.
  bool saw(const std::string& text) const { return count(text) > 0; }
  // How many requests so far named `text` in their request line.
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& line : seen()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mu_;
  std::vector<std::string> seen_;
};

// Sends the window's traffic through `proxy` and blocks the product's tracker hosts plus
// "tracker.test", a test-only entry never in the product's list.
inline void route_through(tovren::shell::WindowConfig& config, const RecordingProxy& proxy) {
  config.proxy = "http://127.0.0.1:" + std::to_string(proxy.port());
  config.blocked_hosts.assign(tovren::network_shield::TRACKER_HOSTS.begin(),
                              tovren::network_shield::TRACKER_HOSTS.end());
  config.blocked_hosts.push_back("tracker.test");
}

}  // namespace view_probe
