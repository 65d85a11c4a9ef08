#include "shell/gtk/gtk_shell_impl.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>

#include "shell/download_names.hpp"

namespace tovren::shell::gtk {

void GtkShell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  // A download the page asked for already has the id its command answered.
  const char* given = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "tovren-given-id"));
  const std::string id = given != nullptr ? given : "dl-" + std::to_string(++self->download_count_);
  Download d{WEBKIT_DOWNLOAD(g_object_ref(download)), {}, {}};
  d.info.id = id;
  WebKitWebView* view = webkit_download_get_web_view(download);
  d.info.label = std::string(kMainLabel);
  for (const auto& [label, child] : self->children_) {
    if (WEBKIT_WEB_VIEW(child.view) == view) d.info.label = label;
  }
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  d.info.url = uri ? uri : "";
  self->downloads_.emplace(id, std::move(d));
  g_object_set_data_full(G_OBJECT(download), "tovren-id", g_strdup(id.c_str()), g_free);
  g_signal_connect(download, "decide-destination", G_CALLBACK(&GtkShell::on_download_destination), self);
  g_signal_connect(download, "received-data", G_CALLBACK(&GtkShell::on_download_data), self);
  g_signal_connect(download, "finished", G_CALLBACK(&GtkShell::on_download_finished), self);
  g_signal_connect(download, "failed", G_CALLBACK(&GtkShell::on_download_failed), self);
}

GtkShell::Download* GtkShell::download_of(WebKitDownload* download) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "tovren-id"));
  if (id == nullptr) return nullptr;
  auto it = downloads_.find(id);
  return it == downloads_.end() ? nullptr : &it->second;
}

void GtkShell::report(Download& d) {
  if (observer_ != nullptr) observer_->download(d.info);
}

// Reserves a name no file has yet in the download folder ("name (1).ext", ...) by creating
// it empty; the data goes to a hidden part file renamed over it at the end.
gboolean GtkShell::on_download_destination(WebKitDownload* download, gchar* suggested, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  Download* d = self->download_of(download);
  if (d == nullptr) return FALSE;
  g_mkdir_with_parents(self->download_dir_.c_str(), 0700);
  // A file the page saves itself comes with the name it chose; the engine would only offer
  // "download" for it.
  const char* wanted = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "tovren-name"));
  auto reserved =
      reserve_download_file(self->download_dir_, wanted != nullptr ? wanted : (suggested != nullptr ? suggested : ""));
  if (!reserved) {
    webkit_download_cancel(download);
    return TRUE;
  }
  d->info.file_name = reserved->name;
  d->info.path = reserved->path;
  d->part_path = self->download_dir_ + "/." + reserved->name + ".part";
  GString_ part_uri(g_filename_to_uri(d->part_path.c_str(), nullptr, nullptr));
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, part_uri.get());
  WebKitURIResponse* response = webkit_download_get_response(download);
  if (response != nullptr) d->info.total_bytes = webkit_uri_response_get_content_length(response);
  self->report(*d);
  return TRUE;
}

void GtkShell::on_download_data(WebKitDownload* download, guint64, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  Download* d = self->download_of(download);
  if (d == nullptr) return;
  d->info.received_bytes = webkit_download_get_received_data_length(download);
  if (d->info.total_bytes == 0) {
    if (WebKitURIResponse* response = webkit_download_get_response(download)) {
      d->info.total_bytes = webkit_uri_response_get_content_length(response);
    }
  }
  // At most one progress report per 100 ms.
  const gint64 now = g_get_monotonic_time();
  if (now - self->last_download_report_ < 100000) return;
  self->last_download_report_ = now;
  self->report(*d);
}

void GtkShell::on_download_failed(WebKitDownload* download, GError* error, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  Download* d = self->download_of(download);
  if (d == nullptr) return;
  const bool cancelled = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
  d->info.state = cancelled ? DownloadInfo::State::Cancelled : DownloadInfo::State::Failed;
  // The page's own file can fail before it started: the network side learns of the page's blob
  // from the page's process, and this request may overtake that. It is asked for again, quietly
  // ("finished" follows and drops this one).
  const int attempt = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(download), "tovren-attempt"));
  if (!cancelled && attempt > 0 && attempt < kPageDownloadAttempts && d->info.path.empty()) {
    auto* again = new PageDownload{self, d->info.url, {}, d->info.id, attempt + 1};
    if (const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(download), "tovren-name"))) {
      again->name = name;
    }
    g_timeout_add(150 * attempt, &GtkShell::retry_page_download, again);
    return;
  }
  // Nothing stays behind: neither the part file nor the reserved name.
  if (!d->part_path.empty()) ::unlink(d->part_path.c_str());
  if (!d->info.path.empty()) ::unlink(d->info.path.c_str());
  d->info.path.clear();
  // "finished" follows "failed": the part is already gone.
  d->part_path.clear();
  self->report(*d);
}

void GtkShell::on_download_finished(WebKitDownload* download, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  Download* d = self->download_of(download);
  if (d == nullptr) return;
  if (d->info.state == DownloadInfo::State::Running) {
    d->info.received_bytes = webkit_download_get_received_data_length(download);
    if (!d->part_path.empty() && ::rename(d->part_path.c_str(), d->info.path.c_str()) == 0) {
      d->info.state = DownloadInfo::State::Finished;
      d->info.total_bytes = std::max<std::uint64_t>(d->info.total_bytes, d->info.received_bytes);
    } else {
      d->info.state = DownloadInfo::State::Failed;
      if (!d->part_path.empty()) ::unlink(d->part_path.c_str());
      if (!d->info.path.empty()) ::unlink(d->info.path.c_str());
    }
    self->report(*d);
  }
  const std::string id = d->info.id;
  WebKitDownload* held = d->download;
  self->downloads_.erase(id);
  g_object_unref(held);
}

// The engine will not follow the page's own <a download> of a blob it made (documents on the
// browser's local scheme match no origin, not even their own blobs), but it downloads the blob
// when asked from here: the same download as any other, with its events and its part file.
Result<std::string> GtkShell::save_page_download(std::string url, std::string file_name) {
  auto done = std::make_shared<std::promise<std::string>>();
  auto id = done->get_future();
  post([this, url = std::move(url), file_name = std::move(file_name), done] {
    std::string id = "dl-" + std::to_string(++download_count_);
    done->set_value(start_page_download({this, url, file_name, id, 1}) ? id : std::string());
  });
  if (id.wait_for(std::chrono::seconds(5)) != std::future_status::ready) return Error{"Download failed: no answer"};
  std::string answer = id.get();
  if (answer.empty()) return Error{"Download failed: the download did not start"};
  return answer;
}

bool GtkShell::start_page_download(const PageDownload& p) {
  if (main_view_ == nullptr) return false;
  GPtr<WebKitDownload> download(webkit_web_view_download_uri(main_view_, p.url.c_str()));
  if (!download) return false;
  GObject* object = G_OBJECT(download.get());
  g_object_set_data_full(object, "tovren-name", g_strdup(p.name.c_str()), g_free);
  g_object_set_data(object, "tovren-attempt", GINT_TO_POINTER(p.attempt));
  g_object_set_data_full(object, "tovren-given-id", g_strdup(p.id.c_str()), g_free);
  // Should the engine have reported it as started already, it takes the given id now.
  if (const char* started = static_cast<const char*>(g_object_get_data(object, "tovren-id")); started != nullptr) {
    auto entry = downloads_.extract(std::string(started));
    if (!entry.empty()) {
      entry.key() = p.id;
      entry.mapped().info.id = p.id;
      downloads_.insert(std::move(entry));
      g_object_set_data_full(object, "tovren-id", g_strdup(p.id.c_str()), g_free);
    }
  }
  return true;
}

gboolean GtkShell::retry_page_download(gpointer data) {
  std::unique_ptr<PageDownload> p(static_cast<PageDownload*>(data));
  if (!p->shell->start_page_download(*p) && p->shell->observer_ != nullptr) {
    DownloadInfo failed;
    failed.id = p->id;
    failed.label = std::string(kMainLabel);
    failed.url = p->url;
    failed.state = DownloadInfo::State::Failed;
    p->shell->observer_->download(failed);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace tovren::shell::gtk
