#include "shell/gtk/gtk_shell_impl.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace tovren::shell::gtk {

namespace {

// Keeps a name usable as a file name in one folder: no separators, no leading dots.
std::string safe_file_name(std::string_view suggested) {
  std::string name(suggested);
  auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    out += (u < 0x20 || u == 0x7f) ? '_' : c;
  }
  while (!out.empty() && (out.front() == '.' || out.front() == ' ')) out.erase(0, 1);
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  if (out.empty()) out = "download";
  if (out.size() > 200) out.resize(200);
  return out;
}
// "name.ext" -> "name (n).ext"; a name without an extension gets the number at its end.
std::string numbered(const std::string& name, int n) {
  if (n == 0) return name;
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) return name + " (" + std::to_string(n) + ")";
  // Keep compound endings such as ".tar.gz" together.
  auto first = name.find('.');
  if (first != 0 && name.size() - dot <= 4 && name.compare(dot, std::string::npos, ".gz") == 0 && first < dot) {
    dot = first;
  }
  return name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
}

}  // namespace

void GtkShell::on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer self_ptr) {
  auto* self = static_cast<GtkShell*>(self_ptr);
  const std::string id = "dl-" + std::to_string(++self->download_count_);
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
  const std::string base = safe_file_name(suggested ? suggested : "");
  std::string path;
  std::string name;
  for (int n = 0; n < 10000; ++n) {
    name = numbered(base, n);
    path = self->download_dir_ + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      break;
    }
    path.clear();
  }
  if (path.empty()) {
    webkit_download_cancel(download);
    return TRUE;
  }
  d->info.file_name = name;
  d->info.path = path;
  d->part_path = self->download_dir_ + "/." + name + ".part";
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
  d->info.state = g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)
                      ? DownloadInfo::State::Cancelled
                      : DownloadInfo::State::Failed;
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

}  // namespace tovren::shell::gtk
