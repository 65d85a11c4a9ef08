/*
 * Runs the browser window on GTK's main loop and lets other threads drive it. Public methods such
 * as request, emit_event, cancel_download and find_in_page only queue closures through post, and
 * drain runs each batch on the UI thread, where apply, deliver and the child helpers touch WebKit.
 * A mutex guards the queue, the drain flag, window_alive_ and labels_; the views, children_ and
 * zoom levels are touched only from queued tasks. Addresses given at launch, or forwarded later by
 * another launch through the application's command-line signal, become open_request events and a
 * preloaded first tab.
 */
#include "shell/gtk/gtk_shell_impl.hpp"

#include <chrono>

namespace tovren::shell::gtk {

namespace {

// Set only when this process registered as the primary instance; the constructor then listens on
// it for later launches.
GtkApplication* g_browser_app = nullptr;

// Without a GPU, WebKit's GL path runs on a software rasteriser that costs start-up time
// and memory; its CPU rasteriser is faster there. A render node means a real GPU.
void prefer_cpu_rendering_without_gpu() {
  GDir* dri = g_dir_open("/dev/dri", 0, nullptr);
  // Any entry named renderD... counts; a missing /dev/dri leaves this false and so chooses CPU
  // rendering.
  bool gpu = false;
  if (dri != nullptr) {
    while (const char* name = g_dir_read_name(dri)) gpu = gpu || g_str_has_prefix(name, "renderD");
    g_dir_close(dri);
  }
  // Must run before WebKit starts its processes, which is why run_gtk_shell calls it before
  // gtk_init_check.
  if (!gpu) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);  // an explicit choice wins
}

}  // namespace

// The invocation key and the event entry name come from two separate random draws, so knowing one
// reveals nothing of the other.
GtkShell::GtkShell(const WindowConfig& config, AssetProvider assets)
    : config_(config),
      assets_(std::move(assets)),
      key_(new_invocation_key()),
      event_entry_("__tovren_event_" + new_invocation_key()) {
  download_dir_ = config.download_dir.empty() ? default_download_dir() : config.download_dir;
  build_context();
  build_window(config);
  // No page has subscribed yet, so deliver keeps each of these in pending_opens_ until the start
  // page subscribes to open_request.
  for (const auto& address : config.open_at_start) queue_open(address, "launcher");
  if (g_browser_app != nullptr) {
    g_signal_connect(g_browser_app, "command-line", G_CALLBACK(&GtkShell::on_command_line), this);
  }
}

// The order matters: the window is shown and the start page requested before the spare view and
// the filter compile begin, so these overlap the page load. Returns 0 once gtk_main ends.
int GtkShell::run() {
  gtk_widget_show_all(window_);
  webkit_web_view_load_uri(main_view_, kStartUri);
  // The first tab's view starts its page process while the browser's own page loads, and
  // with it the page of the first address handed over, if any.
  make_spare();
  prepare_content_filter();
  // Only the first launch address is preloaded; the rest wait as open requests.
  if (!config_.open_at_start.empty()) preload_launcher_tab(config_.open_at_start.front());
  gtk_main();
  return 0;
}

// Callable from any thread. Tasks run in the order posted, on the UI thread.
void GtkShell::post(std::function<void()> task) {
  bool schedule = false;
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
    // Only the first post after a drain schedules an idle source; later ones join the same batch.
    if (!drain_scheduled_) drain_scheduled_ = schedule = true;
  }
  // Scheduled outside the lock, since the idle callback takes mu_ itself.
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, &GtkShell::drain, this, nullptr);
}

bool GtkShell::window_exists(std::string_view label) const {
  std::lock_guard lock(mu_);
  return label == kMainLabel && window_alive_;
}

bool GtkShell::webview_exists(std::string_view label) const {
  std::lock_guard lock(mu_);
  return labels_.contains(label);
}

// Blocks the calling thread with no time limit until the UI thread has run create_child; wanted
// and done are captured by reference, which holds only because this frame waits for the answer.
Result<void> GtkShell::add_child_webview(std::string_view parent, ChildWebviewSpec wanted) {
  std::promise<Result<void>> done;
  auto outcome = done.get_future();
  post([this, parent = std::string(parent), &wanted, &done] { done.set_value(create_child(parent, wanted)); });
  return outcome.get();
}

void GtkShell::request(std::string_view label, WebviewRequest request) {
  // The label is dropped at once, so webview_exists says false for a closing tab before the UI
  // thread has destroyed its view.
  if (std::holds_alternative<req::Close>(request) && label != kMainLabel) {
    std::lock_guard lock(mu_);
    labels_.erase(std::string(label));
  }
  post([this, label = std::string(label), request = std::move(request)] { apply(label, request); });
}

std::optional<unsigned> GtkShell::find_in_page(std::string_view label, std::string text, bool backwards,
                                               bool case_sensitive) {
  // Shared, not local: after a timeout this frame is gone but the queued task still holds and
  // fulfils the promise.
  auto done = std::make_shared<std::promise<std::optional<unsigned>>>();
  auto outcome = done->get_future();
  post([this, label = std::string(label), text = std::move(text), backwards, case_sensitive, done] {
    start_find(label, text, backwards, case_sensitive, done);
  });
  // After 5 seconds without an answer the caller gets 0 matches rather than an empty result.
  if (outcome.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return 0u;
  return outcome.get();
}

void GtkShell::emit_event(std::string_view name, std::string json) {
  post([this, name = std::string(name), json = std::move(json)]() mutable { deliver(name, std::move(json)); });
}

void GtkShell::cancel_download(std::string_view id) {
  post([this, id = std::string(id)] {
    auto it = downloads_.find(id);
    if (it != downloads_.end()) webkit_download_cancel(it->second.download);
  });
}

void GtkShell::answer_permission(std::string_view id, bool allow) {
  post([this, id = std::string(id), allow] { settle_permission(id, allow); });
}

// The queue is swapped out under the lock and run outside it, so a task may call post again; that
// sets the flag anew and schedules a fresh drain instead of growing this batch.
gboolean GtkShell::drain(gpointer self_ptr) {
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

int GtkShell::on_command_line(GApplication*, GApplicationCommandLine* line, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(line, &argc);
  const char* first = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (starts_with(argv[i], "http://") || starts_with(argv[i], "https://")) {
      self->queue_open(argv[i], "launcher");
      if (first == nullptr) first = argv[i];
    }
  }
  if (first != nullptr) self->preload_launcher_tab(first);
  g_strfreev(argv);
  // The window is raised even when no address came with the launch.
  gtk_window_present(GTK_WINDOW(self->window_));
  return 0;
}

// Returns null for an unknown label, including a tab whose view is already closed.
WebKitWebView* GtkShell::view_for(const std::string& label) {
  if (label == kMainLabel) return main_view_;
  auto it = children_.find(label);
  return it == children_.end() ? nullptr : WEBKIT_WEB_VIEW(it->second.view);
}

// Runs on the UI thread. Requests for an unknown label do nothing, apart from the zoom removal on
// Close; most kinds apply only to child tabs, while Navigate, Evaluate, Show, Reload and
// ClearBrowsingData also reach the main view.
void GtkShell::apply(const std::string& label, const WebviewRequest& request) {
  // The page closed the tab (or put it to sleep, and sends its zoom again on waking): its zoom
  // goes too, even when its view already went with a crashed process.
  if (std::holds_alternative<req::Close>(request)) zoom_levels_.erase(label);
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
          last_tab_rect_ = child->second.rect;
          gtk_widget_queue_resize(overlay_);
        } else if constexpr (std::is_same_v<T, req::Resize>) {
          if (child == children_.end()) return;
          child->second.rect.width = r.width;
          child->second.rect.height = r.height;
          last_tab_rect_ = child->second.rect;
          gtk_widget_queue_resize(overlay_);
        } else if constexpr (std::is_same_v<T, req::Navigate>) {
          // Recorded even when the load is deferred, so the address is known while the empty
          // document finishes.
          if (child != children_.end()) child->second.own_load = r.url;
          // A view still on its empty document goes there once that is in.
          if (child != children_.end() && child->second.awaiting_blank) return;
          webkit_web_view_load_uri(view, r.url.c_str());
        } else if constexpr (std::is_same_v<T, req::Evaluate>) {
          webkit_web_view_evaluate_javascript(view, r.script.c_str(), static_cast<gssize>(r.script.size()), nullptr,
                                              nullptr, nullptr, nullptr, nullptr);
        } else if constexpr (std::is_same_v<T, req::Show>) {
          if (child != children_.end()) uncover(child->second);
          gtk_widget_show(GTK_WIDGET(view));
        } else if constexpr (std::is_same_v<T, req::Hide>) {
          if (child == children_.end()) return;
          keyboard_leaves(GTK_WIDGET(view));
          gtk_widget_hide(GTK_WIDGET(view));
          uncover(child->second);
        } else if constexpr (std::is_same_v<T, req::Reload>) {
          webkit_web_view_reload(view);
        } else if constexpr (std::is_same_v<T, req::ClearSiteData>) {
          if (child != children_.end()) clear_site_data(label);
        } else if constexpr (std::is_same_v<T, req::ClearBrowsingData>) {
          // Nothing loaded ahead of time outlives a wipe.
          drop_preload();
          WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(context_.get());
          // A timespan of 0 clears data of every age, for all tabs sharing this context.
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
          if (child != children_.end()) webkit_find_controller_search_finish(webkit_web_view_get_find_controller(view));
        } else if constexpr (std::is_same_v<T, req::Zoom>) {
          if (child == children_.end()) return;
          // Kept for the tab: a view made again for it later (after a crash) starts at this level.
          zoom_levels_[label] = r.level;
          webkit_web_view_set_zoom_level(view, r.level);
        }
      },
      request);
}

// Open permission prompts of the tab are collected first and only then settled as denied, so the
// walk over permissions_ ends before settle_permission runs.
void GtkShell::close_child(std::map<std::string, Child, std::less<>>::iterator child) {
  // Its open permission prompts are denied.
  std::vector<std::string> asked;
  for (const auto& [id, p] : permissions_) {
    if (p.label == child->first) asked.push_back(id);
  }
  for (const auto& id : asked) settle_permission(id, false);
  keyboard_leaves(child->second.view);
  // Erasing the entry after the widget is destroyed leaves no Child pointing at a live view.
  gtk_widget_destroy(child->second.view);
  children_.erase(child);
}

}  // namespace tovren::shell::gtk

namespace tovren::shell {

// Returns 1 when GTK cannot start (for example, no display); otherwise the exit code of run. The
// call handler is attached before run, so it is in place before the start page loads.
int run_gtk_shell(const WindowConfig& config, AssetProvider assets, const std::function<CallHandler(Shell&)>& attach) {
  gtk::prefer_cpu_rendering_without_gpu();
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  gtk::GtkShell shell(config, std::move(assets));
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
  // A local, not remote, instance is this process's own: it stays registered for the life of the
  // process so later launches reach it.
  if (!g_application_get_is_remote(G_APPLICATION(app))) {
    gtk::g_browser_app = app;  // kept for the life of the process; answers later launches
    return std::nullopt;
  }
  std::vector<char*> argv;
  // A placeholder argv[0]; on_command_line reads addresses from index 1 on.
  std::string self = "tovren-browser";
  argv.push_back(self.data());
  // Copies give the writable char buffers argv needs and live until g_application_run returns.
  std::vector<std::string> copies(addresses);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // As a remote instance, this forwards the command line to the running browser and returns that
  // browser's status for it.
  const int status = g_application_run(G_APPLICATION(app), static_cast<int>(argv.size() - 1), argv.data());
  g_object_unref(app);
  return status;
}

std::string default_download_dir() {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  // A download folder that is unset, empty or the home folder itself is not used; home/Downloads
  // is chosen then.
  if (dir != nullptr && *dir != '\0' && std::string_view(dir) != g_get_home_dir()) return dir;
  gtk::GString_ fallback(g_build_filename(g_get_home_dir(), "Downloads", nullptr));
  return fallback.get();
}

}  // namespace tovren::shell
