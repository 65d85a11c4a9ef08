#include "shell/gtk/gtk_shell_impl.hpp"

#include <libsoup/soup.h>

#include <cmath>

#include "shell/site_data.hpp"

namespace tovren::shell::gtk {

Result<void> GtkShell::create_child(const std::string& parent, const ChildWebviewSpec& wanted) {
  if (parent != kMainLabel || !window_exists(parent)) return Error{"window `" + parent + "` not found"};
  if (children_.contains(wanted.label) || wanted.label == kMainLabel) {
    return Error{"a webview with label `" + wanted.label + "` already exists"};
  }
  // The view that has been loading this very address since another program handed it over;
  // else the spare view when there is one: its page process is already running, or on its way.
  bool committed = false;
  GtkWidget* view = take_preload(wanted, committed);
  const bool preloaded = view != nullptr;
  const bool spare_starting = !preloaded && spare_ != nullptr && !spare_ready_;
  if (!preloaded) view = take_spare(SpareUse::EvenStarting);
  const bool fresh = view == nullptr;
  if (fresh) view = new_tab_view();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
  Child child;
  child.view = view;
  child.rect = wanted.rect;
  // A preloaded view is laid out already: it stays so, under cover, until the page shows it.
  child.covered = preloaded;
  child.awaiting_blank = spare_starting;
  child.content = content;
  child.init_script = wanted.init_script;
  install_init_script(child);
  // Its own load is checked at commit as the guard already passed it; a preloaded view past
  // that point shows it already.
  if (!committed) child.own_load = wanted.url;
  children_[wanted.label] = std::move(child);
  if (auto zoom = zoom_levels_.find(wanted.label); zoom != zoom_levels_.end()) {
    webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), zoom->second);
  }
  connect_tab_signals(WEBKIT_WEB_VIEW(view), wanted.label);
  if (!preloaded) gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view);
  if (!fresh) g_object_unref(view);  // the overlay holds the spare now
  if (wanted.rect.width > 0 && wanted.rect.height > 0) last_tab_rect_ = wanted.rect;
  if (preloaded) {
    gtk_widget_queue_resize(overlay_);
    // The page learns what the view already shows.
    mark_state(wanted.label);
  } else if (spare_starting) {
    // The tab's address follows once the empty document is in: a load started now would cut
    // that one short, in whatever state it has reached.
    gtk_widget_hide(view);
    connect(WEBKIT_WEB_VIEW(view), "load-changed", &GtkShell::on_blank_loaded, wanted.label);
  } else {
    gtk_widget_hide(view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), wanted.url.c_str());
  }
  {
    std::lock_guard lock(mu_);
    labels_.insert(wanted.label);
  }
  make_spare_soon();
  return {};
}

GtkWidget* GtkShell::new_tab_view() {
  GPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  if (filter_ != nullptr) webkit_user_content_manager_add_filter(content.get(), filter_);
  // No message handler: pages in tabs cannot reach any native command.
  GPtr<WebKitSettings> settings(new_settings());
  return GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "user-content-manager",
                                 content.get(), "settings", settings.get(), nullptr));
}

void GtkShell::connect_tab_signals(WebKitWebView* view, const std::string& label) {
  connect(view, "decide-policy", &GtkShell::on_tab_policy, label);
  connect(view, "load-changed", &GtkShell::on_tab_load_changed, label);
  connect(view, "load-failed", &GtkShell::on_tab_load_failed, label);
  connect(view, "load-failed-with-tls-errors", &GtkShell::on_tab_tls_failed, label);
  connect(view, "create", &GtkShell::on_tab_create, label);
  connect(view, "permission-request", &GtkShell::on_tab_permission, label);
  connect(view, "key-press-event", &GtkShell::on_tab_key, label);
  connect(view, "web-process-terminated", &GtkShell::on_tab_process_ended, label);
  for (const char* property :
       {"notify::uri", "notify::title", "notify::estimated-load-progress", "notify::is-loading"}) {
    connect(view, property, &GtkShell::on_tab_notify, label);
  }
}

GtkShell::Child* GtkShell::child_of(const std::string& label) {
  auto it = children_.find(label);
  return it == children_.end() ? nullptr : &it->second;
}

gboolean GtkShell::child_position(GtkOverlay*, GtkWidget* widget, GdkRectangle* allocation, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  const Rect* rect = widget == self->preload_.view ? &self->preload_.child.rect : nullptr;
  for (const auto& [label, child] : self->children_) {
    if (child.view != widget) continue;
    rect = &child.rect;
    break;
  }
  if (rect == nullptr) return FALSE;
  allocation->x = static_cast<int>(std::lround(rect->x));
  allocation->y = static_cast<int>(std::lround(rect->y));
  allocation->width = std::max(1, static_cast<int>(std::lround(rect->width)));
  allocation->height = std::max(1, static_cast<int>(std::lround(rect->height)));
  return TRUE;
}

// Checks a top-level navigation the page started itself; false when it must not go on.
bool GtkShell::check_page_navigation(const std::string& label, WebKitWebView* view, const char* uri) {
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

gboolean GtkShell::on_tab_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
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
  if (is_attachment(response) || !webkit_response_policy_decision_is_mime_type_supported(response_decision)) {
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

// A spare taken while it was starting: its empty document has loaded, the tab's own load begins.
void GtkShell::on_blank_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* hook = static_cast<Hook*>(data);
  GtkShell* self = hook->shell;
  const std::string label = hook->label;
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&GtkShell::on_blank_loaded), data);
  Child* child = self->child_of(label);
  if (child == nullptr || !child->awaiting_blank) return;
  child->awaiting_blank = false;
  webkit_web_view_load_uri(view, child->own_load.c_str());
}

void GtkShell::on_tab_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GtkShell* self = hook->shell;
  // The empty document a spare was starting with is no page of the tab's.
  if (Child* child = self->child_of(hook->label); child != nullptr && child->awaiting_blank) return;
  const char* uri = webkit_web_view_get_uri(view);
  // The view's address is the new document's only from the commit on. Navigations that the
  // policy step could not check (scripts, redirects) are checked there; the engine's tracker
  // filter has already kept tracker hosts from loading at all.
  if (event == WEBKIT_LOAD_COMMITTED) {
    if (!self->check_page_navigation(hook->label, view, uri)) return;
    if (Child* child = self->child_of(hook->label)) note_host(*child, uri);
    if (self->observer_ != nullptr && uri != nullptr) self->observer_->committed(hook->label, uri);
  }
  self->mark_state(hook->label);
}

gboolean GtkShell::on_tab_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GtkShell* self = hook->shell;
  Child* child = self->child_of(hook->label);
  // A load cut short by the end of the view's process was reported as that.
  if (child == nullptr || child->process_ended || child->awaiting_blank) return TRUE;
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
  // A bare "cancelled" from the network side that nobody asked for: under load the engine has
  // been seen to cut short a load this way (a site whose certificate it refuses, reported as
  // cancelled instead of as the certificate failure). The address this shell sent the view to
  // is tried once more, so that what the page is told is why it really failed.
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && !failing.empty() && failing == child->own_load &&
      child->cut_short != failing) {
    child->cut_short = failing;
    webkit_web_view_load_uri(view, failing.c_str());
    self->mark_state(hook->label);
    return TRUE;
  }
  const std::string message = error && error->message ? error->message : "Load failed";
  if (self->observer_ != nullptr) {
    if (message.find("content blocker") != std::string::npos) {
      // The engine's tracker filter stopped it: report it as the guard does. The guard lets a
      // page of a site with the shield off go to a tracker host, but the filter does not know
      // where a top-level load came from: say it was blocked.
      auto decision = self->observer_->page_navigation(hook->label, failing);
      if (decision.action != NavigationDecision::Action::Refuse) {
        self->observer_->load_failed(hook->label, failing, LoadFailureKind::Blocked, message);
      }
    } else {
      const bool tls = error != nullptr && error->domain == G_TLS_ERROR;
      self->observer_->load_failed(hook->label, failing, tls ? LoadFailureKind::Tls : LoadFailureKind::Network,
                                   message);
    }
  }
  self->mark_state(hook->label);
  return TRUE;  // the page's own error card is shown, not the engine's
}

gboolean GtkShell::on_tab_tls_failed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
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
GtkWidget* GtkShell::on_tab_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (webkit_navigation_action_is_user_gesture(action) && uri != nullptr && hook->shell->observer_ != nullptr) {
    hook->shell->observer_->open_request(hook->label, uri);
  }
  return nullptr;
}

void GtkShell::on_tab_notify(WebKitWebView*, GParamSpec*, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  Child* child = hook->shell->child_of(hook->label);
  if (child != nullptr && child->awaiting_blank) return;
  hook->shell->mark_state(hook->label);
}

// State reports are gathered and sent at most once per frame.
void GtkShell::mark_state(const std::string& label) {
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

void GtkShell::flush_states() {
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

void GtkShell::start_find(const std::string& label, const std::string& text, bool backwards, bool case_sensitive,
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

// ---- what a closed tab leaves behind -------------------------------------------------------

void GtkShell::note_host(Child& child, const char* uri) {
  if (uri == nullptr) return;
  const std::string scheme = scheme_of(uri);
  if (scheme != "http" && scheme != "https") return;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return;
  if (const char* host = g_uri_get_host(parsed); host != nullptr && *host != '\0') child.hosts.insert(host);
  g_uri_unref(parsed);
}

namespace {
struct SiteClear {
  std::set<std::string> shown;
  std::set<std::string> in_use;
};
}  // namespace

void GtkShell::clear_site_data(const std::string& label) {
  Child* child = child_of(label);
  if (child == nullptr || child->hosts.empty()) return;
  auto job = std::make_unique<SiteClear>();
  job->shown = child->hosts;
  // The browser's own pages keep their stored settings whatever a tab showed.
  GUri* own = g_uri_parse(kOrigin, G_URI_FLAGS_NONE, nullptr);
  if (own != nullptr) {
    if (const char* host = g_uri_get_host(own)) job->in_use.insert(host);
    g_uri_unref(own);
  }
  for (const auto& [other, view] : children_) {
    if (other != label) job->in_use.insert(view.hosts.begin(), view.hosts.end());
  }
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_.get());
  webkit_website_data_manager_fetch(data, WEBKIT_WEBSITE_DATA_ALL, nullptr, &GtkShell::on_site_data_fetched,
                                    job.release());
}

void GtkShell::on_site_data_fetched(GObject* manager, GAsyncResult* result, gpointer job_ptr) {
  std::unique_ptr<SiteClear> job(static_cast<SiteClear*>(job_ptr));
  auto* data = WEBKIT_WEBSITE_DATA_MANAGER(manager);
  GList* records = webkit_website_data_manager_fetch_finish(data, result, nullptr);
  GList* going = nullptr;
  for (GList* l = records; l != nullptr; l = l->next) {
    auto* record = static_cast<WebKitWebsiteData*>(l->data);
    const char* name = webkit_website_data_get_name(record);
    if (name != nullptr && record_goes_with_tab(name, job->shown, job->in_use)) going = g_list_prepend(going, record);
  }
  // The list is read at once; the records may go after this call.
  if (going != nullptr)
    webkit_website_data_manager_remove(data, WEBKIT_WEBSITE_DATA_ALL, going, nullptr, nullptr, nullptr);
  g_list_free(going);
  g_list_free_full(records, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
}

}  // namespace tovren::shell::gtk
