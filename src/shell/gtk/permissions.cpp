/*
 * Turns permission requests from tab views into prompts for the browser page, then allows or
 * denies them. on_tab_permission gives each request an id, keeps a reference to it with a timeout,
 * and reports its kind and origin to the observer. settle_permission answers the request once,
 * drops the reference and reports the outcome; the timeout calls it with a denial. With no
 * observer, requests are denied at once.
 */
#include "shell/gtk/gtk_shell_impl.hpp"

namespace tovren::shell::gtk {

// A media request for a display device is "screen" whatever else it asks for; audio with video is
// "camera-microphone".
std::string GtkShell::permission_kind(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return "geolocation";
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return "notifications";
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return "screen";
    const bool audio = webkit_user_media_permission_is_for_audio_device(media);
    const bool video = webkit_user_media_permission_is_for_video_device(media);
    return audio && video ? "camera-microphone" : video ? "camera" : "microphone";
  }
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return "clipboard";
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return "pointer-lock";
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return "media-keys";
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return "device-info";
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return "storage-access";
  return "other";
}

gboolean GtkShell::on_tab_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GtkShell* self = hook->shell;
  if (self->observer_ == nullptr) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  // Ids count up from "perm-1" for the shell's whole life, so a settled id is never reused and a
  // late answer to it finds nothing.
  const std::string id = "perm-" + std::to_string(++self->permission_count_);
  PermissionInfo info;
  info.id = id;
  info.label = hook->label;
  info.kind = permission_kind(request);
  const char* uri = webkit_web_view_get_uri(view);
  if (uri != nullptr) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed != nullptr) {
      info.origin =
          std::string(g_uri_get_scheme(parsed)) + "://" + (g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "");
      if (g_uri_get_port(parsed) > 0) info.origin += ":" + std::to_string(g_uri_get_port(parsed));
      g_uri_unref(parsed);
    }
  }
  // The reference keeps the request alive until it is settled; the pair the timer gets is freed by
  // its destroy callback, whether the timer fires or is removed.
  Permission p{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), hook->label};
  p.timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, self->config_.permission_timeout_ms,
      +[](gpointer d) -> gboolean {
        auto* pid = static_cast<std::pair<GtkShell*, std::string>*>(d);
        pid->first->settle_permission(pid->second, false, /*from_timer=*/true);
        return G_SOURCE_REMOVE;
      },
      new std::pair<GtkShell*, std::string>(self, id),
      +[](gpointer d) { delete static_cast<std::pair<GtkShell*, std::string>*>(d); });
  self->permissions_.emplace(id, p);
  self->observer_->permission_request(info);
  return TRUE;
}

void GtkShell::settle_permission(const std::string& id, bool allow, bool from_timer) {
  auto it = permissions_.find(id);
  if (it == permissions_.end()) return;
  // The entry is copied and erased before the answer, so the id cannot be settled twice.
  Permission p = it->second;
  permissions_.erase(it);
  // A timer that is firing ends itself by returning G_SOURCE_REMOVE, so it is only removed here on
  // the user's answer.
  if (!from_timer && p.timer != 0) g_source_remove(p.timer);
  if (allow) {
    webkit_permission_request_allow(p.request);
  } else {
    webkit_permission_request_deny(p.request);
  }
  g_object_unref(p.request);
  if (observer_ != nullptr) observer_->permission_settled(id, allow);
}

}  // namespace tovren::shell::gtk
