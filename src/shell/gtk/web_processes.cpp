// Web processes: how much memory they may keep, and what happens when one ends under a view.
//
// Every view draws its page in a web process of its own. When a tab's process ends (a crash,
// a kill, or the engine stopping it at the memory limit below) the tab's view is dead: it is
// forgotten and closed, and the browser page is told, so that the tab shows its crash card and
// a later placement creates a new view. When the main view's process ends the browser page is
// gone: every tab view is closed first, so that none is left over an empty window, and the
// browser's own page loads again at once. The native process lives on through both, with the
// secret arena and everything else it holds. Nothing about either is written anywhere.
#include "shell/gtk/gtk_shell_impl.hpp"

namespace tovren::shell::gtk {
namespace {

// Web processes (the main view's and every tab's). WebKit's defaults are a limit of the
// machine's memory up to 3 GB, a conservative release from a third of it (1 GB), a strict one
// from half (1.5 GB), no kill, and a check every 30 s. A background tab holding hundreds of MB
// of caches would never reach 1 GB, so nothing was ever given back. Here a process starts
// releasing what it can rebuild (caches, decoded images, JIT code) from about 300 MB, which
// ordinary pages stay under, releases harder from about 600 MB, and a page that needs more
// than 2 GB is stopped and shows the crash card rather than taking the machine with it. The
// check runs every 10 s: reading a process's own memory figures is cheap, and a background
// tab gives its memory back within seconds instead of half a minute.
constexpr guint kWebProcessLimitMb = 2048;
constexpr double kWebConservative = 0.15;  // ~307 MB
constexpr double kWebStrict = 0.3;         // ~614 MB
constexpr double kWebKill = 1.0;           // 2 GB
constexpr double kWebPollSeconds = 10;

// The one network process serves every view; it is never killed (that would fail every tab's
// loads at once). Its check is off unless settings are given: it releases its caches from
// about 340 MB and harder from 512 MB, far above the tens of MB it normally holds.
constexpr guint kNetworkProcessLimitMb = 1024;
constexpr double kNetworkConservative = 0.33;
constexpr double kNetworkStrict = 0.5;
constexpr double kNetworkPollSeconds = 30;

std::string termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "The page used more memory than allowed, so its process was stopped.";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "The page's process was stopped.";
    case WEBKIT_WEB_PROCESS_CRASHED:
    default:
      return "The page's process crashed.";
  }
}

}  // namespace

void GtkShell::limit_network_process_memory() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kNetworkProcessLimitMb);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kNetworkConservative);
  webkit_memory_pressure_settings_set_strict_threshold(settings, kNetworkStrict);
  webkit_memory_pressure_settings_set_poll_interval(settings, kNetworkPollSeconds);
  webkit_website_data_manager_set_memory_pressure_settings(settings);
  webkit_memory_pressure_settings_free(settings);
}

WebKitWebContext* GtkShell::new_web_context(WebKitWebsiteDataManager* manager) {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kWebProcessLimitMb);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kWebConservative);
  webkit_memory_pressure_settings_set_strict_threshold(settings, kWebStrict);
  webkit_memory_pressure_settings_set_kill_threshold(settings, kWebKill);
  webkit_memory_pressure_settings_set_poll_interval(settings, kWebPollSeconds);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                  "memory-pressure-settings", settings, nullptr));
  webkit_memory_pressure_settings_free(settings);
  return context;
}

void GtkShell::on_tab_process_ended(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GtkShell* self = hook->shell;
  const std::string label = hook->label;  // the hook goes with the view
  Child* child = self->child_of(label);
  if (child == nullptr || child->process_ended) return;
  child->process_ended = true;
  const char* uri = webkit_web_view_get_uri(view);
  const std::string url = uri != nullptr && *uri != '\0' ? uri : child->own_load;
  // From now on the tab has no view: requests for it are dropped and a placement creates a
  // new one (after the close below, which is posted first).
  {
    std::lock_guard lock(self->mu_);
    self->labels_.erase(label);
  }
  if (self->observer_ != nullptr) self->observer_->view_crashed(label, url, termination_text(reason));
  // Not from inside the view's own signal.
  self->post([self, label] {
    auto it = self->children_.find(label);
    if (it != self->children_.end() && it->second.process_ended) self->close_child(it);
  });
}

void GtkShell::on_main_process_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  {
    std::lock_guard lock(self->mu_);
    for (const auto& [label, child] : self->children_) self->labels_.erase(label);
  }
  while (!self->children_.empty()) self->close_child(self->children_.begin());
  if (self->observer_ != nullptr) self->observer_->tab_views_dropped();
  // The page that listened is gone; events meant for the next one wait as on a first start.
  self->subscribed_.clear();
  webkit_web_view_load_uri(self->main_view_, kStartUri);
}

}  // namespace tovren::shell::gtk
