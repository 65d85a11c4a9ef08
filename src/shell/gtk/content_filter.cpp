#include "shell/gtk/gtk_shell_impl.hpp"

#include <nlohmann/json.hpp>

namespace tovren::shell::gtk {

namespace {

// Content-blocker rules that stop every request to `hosts` and their sub-domains.
std::string content_filter_rules(const std::vector<std::string>& hosts) {
  nlohmann::json rules = nlohmann::json::array();
  for (const auto& host : hosts) {
    std::string escaped;
    for (char c : host) {
      if (c == '.' || c == '*' || c == '+' || c == '?' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\\' ||
          c == '^' || c == '$' || c == '|' || c == '{' || c == '}') {
        escaped += '\\';
      }
      escaped += c;
    }
    rules.push_back({{"trigger", {{"url-filter", "^[a-z][a-z0-9+.-]*://([^/:]*\\.)?" + escaped + "[:/]"}}},
                     {"action", {{"type", "block"}}}});
  }
  return rules.dump();
}

}  // namespace

void GtkShell::prepare_content_filter() {
  if (config_.blocked_hosts.empty()) return;
  filter_rules_ = content_filter_rules(config_.blocked_hosts);
  // One compiled filter per list: its name carries the list's digest.
  GString_ digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, filter_rules_.c_str(),
                                                static_cast<gssize>(filter_rules_.size())));
  filter_id_ = std::string("trackers-") + std::string(digest.get()).substr(0, 16);
  GString_ dir(g_build_filename(cache_dir_.c_str(), "content-filters", nullptr));
  filter_store_.reset(webkit_user_content_filter_store_new(dir.get()));
  webkit_user_content_filter_store_load(filter_store_.get(), filter_id_.c_str(), nullptr, &GtkShell::on_filter_loaded,
                                        this);
}

void GtkShell::on_filter_loaded(GObject* store, GAsyncResult* result, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  if (filter != nullptr) {
    self->use_filter(filter);
    return;
  }
  // Not compiled yet for this list: compile it in the background (tabs load meanwhile).
  GBytes* rules = g_bytes_new(self->filter_rules_.data(), self->filter_rules_.size());
  webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store), self->filter_id_.c_str(), rules,
                                        nullptr, &GtkShell::on_filter_saved, self);
  g_bytes_unref(rules);
}

void GtkShell::on_filter_saved(GObject* store, GAsyncResult* result, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (error != nullptr) g_error_free(error);
  if (filter != nullptr) self->use_filter(filter);
}

void GtkShell::use_filter(WebKitUserContentFilter* filter) {
  filter_ = filter;  // keeps the reference for the life of the shell
  for (auto& [label, child] : children_) webkit_user_content_manager_add_filter(child.content, filter_);
}

}  // namespace tovren::shell::gtk
