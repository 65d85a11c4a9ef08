// The spare tab view. Starting a view's page process is most of what a new tab waits for, so
// one view is kept ready, hidden and empty, with the same settings and browsing profile as
// every tab view; the next tab takes it, and a new spare is made once that tab has had its
// moment. The spare's empty document leaves no history, so the tab's Back starts disabled.
//
// An address handed over by another program (the command line, a second launch) becomes a
// new tab once the browser page has taken it, rendered, placed it and asked for its view. So
// as not to wait for all that, the spare starts loading it at once, as that tab's view would:
// the address the guard cleans it to, the same initialization script, the tracker filter in
// place. The tab's view takes it when the page asks for that address with that script;
// anything else (another address, a redirect, a failed load, a download, a permission asked,
// a change to the sites with the shield off) spoils it, and the tab loads the usual way.
// Meanwhile it is laid out and painted where the tab will most likely be shown, under cover
// (invisible, clicks going through to the page below), so that showing it costs no first paint.
#include "shell/gtk/gtk_shell_impl.hpp"

#include <libsoup/soup.h>

namespace tovren::shell::gtk {

namespace {

// After a tab took the spare: long enough for its page to load before another process starts.
constexpr guint kRespareDelayMs = 1000;
// A preloaded address that no tab took by then is dropped.
constexpr guint kPreloadKeepMs = 20000;
// Height of the browser page's tab strip, toolbar and page bar in its usual layout: where the
// content area starts before the page has placed any tab view.
constexpr double kUsualChromeHeight = 113;

}  // namespace

void GtkShell::make_spare() {
  if (spare_ != nullptr || !window_exists(kMainLabel)) return;
  // Held by the shell alone, in no container, until a tab takes it: it is no tab's view yet.
  spare_ = GTK_WIDGET(g_object_ref_sink(new_tab_view()));
  spare_ready_ = false;
  g_signal_connect(spare_, "load-changed", G_CALLBACK(&GtkShell::on_spare_load_changed), this);
  g_signal_connect(spare_, "web-process-terminated", G_CALLBACK(&GtkShell::on_spare_terminated), this);
  // An empty document starts the page process without an entry in the view's history.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(spare_), "", nullptr);
}

void GtkShell::make_spare_soon() {
  if (spare_ != nullptr || spare_timer_ != 0) return;
  spare_timer_ = g_timeout_add_full(
      G_PRIORITY_LOW, kRespareDelayMs,
      +[](gpointer self_ptr) -> gboolean {
        auto* self = static_cast<GtkShell*>(self_ptr);
        self->spare_timer_ = 0;
        self->make_spare();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

// The spare comes with the shell's reference, which the caller drops once it has placed it.
GtkWidget* GtkShell::take_spare(SpareUse use) {
  // A preload waits until the spare's empty document has loaded: it gives up on any failed
  // load, and the empty one's would be cut short. A tab takes a spare still starting, as its
  // page process is most of the wait; its own load then follows the empty document's.
  if (spare_ == nullptr || (!spare_ready_ && use == SpareUse::Ready)) return nullptr;
  GtkWidget* view = spare_;
  spare_ = nullptr;
  spare_ready_ = false;
  g_signal_handlers_disconnect_by_data(view, this);
  // The tracker filter may have been compiled after the spare was made.
  if (filter_ != nullptr) {
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    webkit_user_content_manager_remove_all_filters(content);
    webkit_user_content_manager_add_filter(content, filter_);
  }
  return view;
}

void GtkShell::on_spare_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self_ptr) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* self = static_cast<GtkShell*>(self_ptr);
  self->spare_ready_ = true;
  self->start_preload();
}

void GtkShell::on_spare_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self_ptr) {
  // A spare whose process ended is no use; the next tab makes its own view and a new spare.
  auto* self = static_cast<GtkShell*>(self_ptr);
  if (GTK_WIDGET(view) != self->spare_) return;
  g_signal_handlers_disconnect_by_data(view, self);
  self->spare_ = nullptr;
  self->spare_ready_ = false;
  // Not from inside the view's own signal: the engine still uses the view once the handlers
  // return, and a view destroyed here took the whole browser down with it.
  g_idle_add(
      +[](gpointer dead) -> gboolean {
        gtk_widget_destroy(GTK_WIDGET(dead));
        g_object_unref(dead);
        return G_SOURCE_REMOVE;
      },
      view);
  if (self->preload_.wanted) self->make_spare();
}

void GtkShell::preload_launcher_tab(const std::string& address) {
  if (observer_ == nullptr) return;
  auto wanted = observer_->launcher_tab(address);
  if (!wanted) return;
  // The latest address handed over is the one the page shows.
  drop_preload();
  preload_.wanted = std::move(wanted);
  if (spare_ == nullptr) {
    if (spare_timer_ != 0) g_source_remove(spare_timer_);
    spare_timer_ = 0;
    make_spare();
  }
  start_preload();
}

// Starts the wanted preload once the spare's page process is up and tab views get the filter.
void GtkShell::start_preload() {
  if (!preload_.wanted || preload_.view != nullptr) return;
  if (!config_.blocked_hosts.empty() && filter_ == nullptr) return;
  GtkWidget* view = take_spare(SpareUse::Ready);
  if (view == nullptr) return;
  ChildWebviewSpec wanted = std::move(*preload_.wanted);
  preload_.wanted.reset();
  preload_.view = view;
  preload_.url = wanted.url;
  preload_.sites = shield_off_sites_;
  preload_.committed = false;
  preload_.child = Child{};
  preload_.child.view = view;
  preload_.child.content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
  preload_.child.init_script = std::move(wanted.init_script);
  install_init_script(preload_.child);
  g_signal_connect(view, "load-changed", G_CALLBACK(&GtkShell::on_preload_load_changed), this);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&GtkShell::on_preload_policy), this);
  // A failed load is reported by the tab's own view when it loads the address itself.
  auto failed = +[](GtkShell* self) -> gboolean {
    self->spoil_preload();
    return TRUE;
  };
  g_signal_connect_swapped(view, "load-failed", G_CALLBACK(failed), this);
  g_signal_connect_swapped(view, "load-failed-with-tls-errors", G_CALLBACK(failed), this);
  g_signal_connect_swapped(view, "web-process-terminated", G_CALLBACK(+[](GtkShell* self) { self->spoil_preload(); }),
                           this);
  // Asking for a permission needs the page's prompt: the tab asks again when it loads itself.
  g_signal_connect_swapped(view, "permission-request", G_CALLBACK(+[](GtkShell* self) -> gboolean {
                             self->spoil_preload();
                             return FALSE;
                           }),
                           this);
  preload_.timer = g_timeout_add_full(G_PRIORITY_LOW, kPreloadKeepMs, &GtkShell::on_preload_expired, this, nullptr);
  preload_.child.rect = preload_rect();
  preload_.child.covered = true;
  gtk_widget_set_opacity(view, 0.0);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view);
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), view, TRUE);
  gtk_widget_show(view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), preload_.url.c_str());
}

GtkWidget* GtkShell::take_preload(const ChildWebviewSpec& wanted, bool& committed) {
  if (preload_.wanted && preload_.wanted->url == wanted.url) {
    // The page asks before the spare could start on it: it loads the usual way.
    preload_.wanted.reset();
    return nullptr;
  }
  if (preload_.view == nullptr || preload_.url != wanted.url || preload_.child.init_script != wanted.init_script ||
      preload_.sites != shield_off_sites_) {
    return nullptr;
  }
  GtkWidget* view = preload_.view;
  committed = preload_.committed;
  g_signal_handlers_disconnect_by_data(view, this);
  if (preload_.timer != 0) g_source_remove(preload_.timer);
  preload_ = Preload{};
  return view;
}

Rect GtkShell::preload_rect() const {
  if (last_tab_rect_) return *last_tab_rect_;
  GtkAllocation area;
  gtk_widget_get_allocation(overlay_, &area);
  const double top = std::min(kUsualChromeHeight, area.height / 2.0);
  return Rect{0, top, static_cast<double>(area.width), std::max(1.0, area.height - top)};
}

void GtkShell::uncover(Child& child) {
  if (!child.covered) return;
  child.covered = false;
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay_), child.view, FALSE);
  gtk_widget_set_opacity(child.view, 1.0);
}

// The preload's timer: unclaimed in time, or spoiled. Its spare is gone; another one follows.
gboolean GtkShell::on_preload_expired(gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  self->preload_.timer = 0;
  self->drop_preload();
  self->make_spare_soon();
  return G_SOURCE_REMOVE;
}

void GtkShell::drop_preload() {
  preload_.wanted.reset();
  if (preload_.timer != 0) g_source_remove(preload_.timer);
  preload_.timer = 0;
  if (preload_.view == nullptr) return;
  GtkWidget* view = preload_.view;
  preload_ = Preload{};
  g_signal_handlers_disconnect_by_data(view, this);
  webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(view));
  gtk_widget_destroy(view);
  g_object_unref(view);
}

// From a signal of the preloaded view: it is dropped once that signal is over.
void GtkShell::spoil_preload() {
  if (preload_.view == nullptr) return;
  g_signal_handlers_disconnect_by_data(preload_.view, this);
  if (preload_.timer != 0) g_source_remove(preload_.timer);
  preload_.timer = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::on_preload_expired, this, nullptr);
  // Not taken meanwhile: its address no longer matches any tab's.
  preload_.url.clear();
}

void GtkShell::on_preload_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  if (event != WEBKIT_LOAD_COMMITTED) return;
  // A redirect or a script took it elsewhere: that is for the tab's own guard to see.
  const char* uri = webkit_web_view_get_uri(view);
  if (uri == nullptr || self->preload_.url != uri) {
    self->spoil_preload();
    return;
  }
  self->preload_.committed = true;
}

gboolean GtkShell::on_preload_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (!webkit_response_policy_decision_is_main_frame_main_resource(response_decision)) return FALSE;
  // Something to save, or an error to report: the tab's own view does either once it is there.
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(response_decision);
  if (is_attachment(response) || !webkit_response_policy_decision_is_mime_type_supported(response_decision) ||
      webkit_uri_response_get_status_code(response) >= 400) {
    webkit_policy_decision_ignore(decision);
    self->spoil_preload();
    return TRUE;
  }
  return FALSE;
}

}  // namespace tovren::shell::gtk
