#include "network_shield/network_shield.hpp"
#include "shell/gtk/gtk_shell_impl.hpp"

namespace tovren::shell::gtk {

namespace {

// One compile of the filter for one list of sites with the shield off.
struct FilterJob {
  GtkShell* shell;
  std::uint64_t generation;
  std::string id;
  std::string rules;
};

// User-script URL patterns for a site and its sub-domains.
std::vector<std::string> site_patterns(const std::vector<std::string>& sites) {
  std::vector<std::string> patterns;
  for (const auto& site : sites) {
    // The engine's patterns have no form for an IPv6 host.
    if (site.empty() || site.front() == '[') continue;
    patterns.push_back("*://" + site + "/*");
    patterns.push_back("*://*." + site + "/*");
  }
  return patterns;
}

}  // namespace

void GtkShell::prepare_content_filter() { compile_filter(); }

void GtkShell::set_shield_exceptions(std::vector<std::string> sites, std::function<void()> applied) {
  post([this, sites = std::move(sites), applied = std::move(applied)]() mutable {
    shield_off_sites_ = std::move(sites);
    ++filter_generation_;
    // Initialization scripts: from each view's next document on.
    for (auto& [label, child] : children_) install_init_script(child);
    filter_waiting_.push_back(std::move(applied));
    if (filter_started_) compile_filter();
  });
}

void GtkShell::install_init_script(Child& child) {
  webkit_user_content_manager_remove_all_scripts(child.content);
  if (child.init_script.empty()) return;
  // Documents whose address is on a site with the shield off get none of it.
  const std::vector<std::string> patterns = site_patterns(shield_off_sites_);
  std::vector<const char*> block_list;
  for (const auto& p : patterns) block_list.push_back(p.c_str());
  block_list.push_back(nullptr);
  UserScriptPtr script(webkit_user_script_new(child.init_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              patterns.empty() ? nullptr : block_list.data()));
  webkit_user_content_manager_add_script(child.content, script.get());
}

// Compiles (or finds compiled) the filter for the current list, off the UI thread: the engine
// compiles in the background and answers on the UI thread. Views keep their filter until the
// new one is ready; a compile overtaken by a newer list is dropped.
void GtkShell::compile_filter() {
  filter_started_ = true;
  if (config_.blocked_hosts.empty()) {
    settle_filter_waiting();
    return;
  }
  auto* job = new FilterJob{
      this, filter_generation_, {}, network_shield::content_filter_rules(config_.blocked_hosts, shield_off_sites_)};
  // One compiled filter per list: its name carries the list's digest.
  GString_ digest(
      g_compute_checksum_for_string(G_CHECKSUM_SHA256, job->rules.c_str(), static_cast<gssize>(job->rules.size())));
  job->id = std::string("trackers-") + std::string(digest.get()).substr(0, 16);
  if (!filter_store_) {
    GString_ dir(g_build_filename(cache_dir_.c_str(), "content-filters", nullptr));
    filter_store_.reset(webkit_user_content_filter_store_new(dir.get()));
  }
  webkit_user_content_filter_store_load(filter_store_.get(), job->id.c_str(), nullptr, &GtkShell::on_filter_loaded,
                                        job);
}

void GtkShell::on_filter_loaded(GObject* store, GAsyncResult* result, gpointer job_ptr) {
  auto* job = static_cast<FilterJob*>(job_ptr);
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  if (filter != nullptr || job->generation != job->shell->filter_generation_) {
    job->shell->filter_ready(job->generation, job->id, filter);
    delete job;
    return;
  }
  // Not compiled yet for this list: compile it in the background (tabs load meanwhile).
  GBytes* rules = g_bytes_new(job->rules.data(), job->rules.size());
  webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store), job->id.c_str(), rules, nullptr,
                                        &GtkShell::on_filter_saved, job);
  g_bytes_unref(rules);
}

void GtkShell::on_filter_saved(GObject* store, GAsyncResult* result, gpointer job_ptr) {
  auto* job = static_cast<FilterJob*>(job_ptr);
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (error != nullptr) g_error_free(error);
  job->shell->filter_ready(job->generation, job->id, filter);
  delete job;
}

void GtkShell::filter_ready(std::uint64_t generation, const std::string& id, WebKitUserContentFilter* filter) {
  if (generation != filter_generation_) {
    // A newer list is being compiled; it settles the waiting calls.
    if (filter != nullptr) webkit_user_content_filter_unref(filter);
    return;
  }
  // A filter that failed to compile leaves the previous one in place: the shield stays on.
  if (filter != nullptr) use_filter(filter, id);
  settle_filter_waiting();
}

void GtkShell::use_filter(WebKitUserContentFilter* filter, const std::string& id) {
  for (auto& [label, child] : children_) {
    if (filter_ != nullptr) webkit_user_content_manager_remove_filter(child.content, filter_);
    webkit_user_content_manager_add_filter(child.content, filter);
  }
  if (filter_ != nullptr) webkit_user_content_filter_unref(filter_);
  // Compiled filters of earlier lists of sites are not kept; the one without sites is.
  if (!filter_id_.empty() && filter_id_ != id && filter_id_ != base_filter_id_) {
    webkit_user_content_filter_store_remove(
        filter_store_.get(), filter_id_.c_str(), nullptr,
        +[](GObject* store, GAsyncResult* result, gpointer) {
          (void)webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result,
                                                               nullptr);
        },
        nullptr);
  }
  if (shield_off_sites_.empty()) base_filter_id_ = id;
  filter_ = filter;
  filter_id_ = id;
  // An address handed over waits for the filter.
  start_preload();
}

void GtkShell::settle_filter_waiting() {
  auto waiting = std::move(filter_waiting_);
  filter_waiting_.clear();
  for (auto& applied : waiting) applied();
}

}  // namespace tovren::shell::gtk
