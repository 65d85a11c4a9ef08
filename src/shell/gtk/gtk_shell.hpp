// The product's shell: a GTK 3 main window with a WebKitGTK web view on the tovren://
// scheme, child web views laid over it, and the page-to-native call bridge.
// This header is free of toolkit types so the core can name it without GTK.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/shell.hpp"

namespace tovren::shell {

struct ServedFile {
  std::string bytes;
  std::string content_type;
};
// Serves the embedded site: request path -> file.
using AssetProvider = std::function<std::optional<ServedFile>(std::string_view path)>;

struct WindowConfig {
  std::string title = "Tovren Browser";
  int width = 1380;
  int height = 880;
  int min_width = 360;
  int min_height = 560;
  std::string icon_path = "/icons/icon-192.png";  // an asset of the embedded site
  // Addresses to open in new tabs once the page listens for them (the command line).
  std::vector<std::string> open_at_start;
  // Hosts whose requests (and those of their sub-domains) tab web views never send.
  std::vector<std::string> blocked_hosts;
  // Where downloads go; empty: the user's download folder.
  std::string download_dir;
  // A proxy for every web view's requests to other hosts than the loopback ones
  // ("http://127.0.0.1:8080"); empty: the system's settings.
  std::string proxy;
  // How long a permission request waits for the user's answer before it is denied.
  unsigned permission_timeout_ms = 30000;
};

// The browser's application id: one running browser per user session.
inline constexpr std::string_view kApplicationId = "org.tovren.Browser";

// Registers this process as the browser of the user session. When another browser already
// runs, hands it `addresses` (each opens in a new tab there) and answers the exit status to
// end with; otherwise nullopt, and this process goes on to run the browser.
std::optional<int> hand_over_to_running_browser(const std::vector<std::string>& addresses);

// The user's download folder: `xdg-user-dir DOWNLOAD`, else ~/Downloads.
std::string default_download_dir();

// Creates the main window on "/" of the embedded site, asks `attach` for the handler of
// page calls, runs the event loop until the window closes and returns the exit status.
int run_gtk_shell(const WindowConfig& config, AssetProvider assets, const std::function<CallHandler(Shell&)>& attach);

}  // namespace tovren::shell
