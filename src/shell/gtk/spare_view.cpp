// The spare tab view. Starting a view's page process is most of what a new tab waits for, so
// one view is kept ready, hidden and empty, with the same settings and browsing profile as
// every tab view; the next tab takes it, and a new spare is made once that tab has had its
// moment. The spare's empty document leaves no history, so the tab's Back starts disabled.
#include "shell/gtk/gtk_shell_impl.hpp"

namespace tovren::shell::gtk {

namespace {

// After a tab took the spare: long enough for its page to load before another process starts.
constexpr guint kRespareDelayMs = 1000;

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
GtkWidget* GtkShell::take_spare() {
  // A spare still loading its empty document is left for the next tab: taking it now would
  // report that document's cancelled load as the tab's.
  if (spare_ == nullptr || !spare_ready_) return nullptr;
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
  if (event == WEBKIT_LOAD_FINISHED) static_cast<GtkShell*>(self_ptr)->spare_ready_ = true;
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
}

}  // namespace tovren::shell::gtk
