// The product's shell: a GTK 3 main window with a WebKitGTK web view on the tovren://
// scheme, child web views laid over it, and the page-to-native call bridge.
// This header is free of toolkit types so the core can name it without GTK.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
};

// Creates the main window on "/" of the embedded site, asks `attach` for the handler of
// page calls, runs the event loop until the window closes and returns the exit status.
int run_gtk_shell(const WindowConfig& config, AssetProvider assets, const std::function<CallHandler(Shell&)>& attach);

}  // namespace tovren::shell
