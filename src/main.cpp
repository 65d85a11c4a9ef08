// tovren-browser [ADDRESS...]: the browser. Addresses open in new tabs; when the browser
// already runs in this session, they are handed to it and this process ends at once.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "assets/assets.hpp"
#include "network_shield/network_shield.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "tabs/tabs.hpp"

namespace {

constexpr const char* kUsage =
    "Usage: tovren-browser [OPTION...] [ADDRESS...]\n"
    "Tovren Browser, a privacy-first web browser.\n"
    "\n"
    "Each ADDRESS (an http or https address, or a host name) opens in a new tab. When the\n"
    "browser is already running, the addresses open there.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> addresses;
  tovren::net::ServiceEndpoints endpoints;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
#ifdef TOVREN_SERVICE_OPTION
    // Test builds only: "--service NAME=ORIGIN" points an outside service at a loopback
    // fixture server. The browser itself has no such option.
    if (!options_done && arg == "--service" && i + 1 < argc) {
      const std::string service = argv[++i];
      const auto eq = service.find('=');
      if (eq == std::string::npos || !endpoints.set(service.substr(0, eq), service.substr(eq + 1))) {
        std::fprintf(stderr, "tovren-browser: unknown service or bad form: %s\n", service.c_str());
        return 2;
      }
      continue;
    }
#endif
    if (!options_done && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (!options_done && (arg == "--version" || arg == "-V")) {
      std::puts("Tovren Browser 5.4.0");
      return 0;
    }
    if (!options_done && arg == "--") {
      options_done = true;
      continue;
    }
    if (!options_done && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(stderr, "tovren-browser: unknown option %s (see --help)\n", argv[i]);
      continue;
    }
    if (auto address = tovren::tabs::launcher_address(arg)) {
      addresses.push_back(std::move(*address));
    } else {
      std::fprintf(stderr, "tovren-browser: not a web address, skipped: %s\n", argv[i]);
    }
  }
  if (auto status = tovren::shell::hand_over_to_running_browser(addresses)) return *status;

  return tovren::app::run(std::move(endpoints), [&](const auto& attach) {
    auto assets = [](std::string_view path) -> std::optional<tovren::shell::ServedFile> {
      auto a = tovren::assets::embedded().lookup(path);
      if (!a) return std::nullopt;
      return tovren::shell::ServedFile{std::move(a->bytes), std::move(a->content_type)};
    };
    tovren::shell::WindowConfig config;
    config.open_at_start = addresses;
    config.blocked_hosts.assign(tovren::network_shield::TRACKER_HOSTS.begin(),
                                tovren::network_shield::TRACKER_HOSTS.end());
    return tovren::shell::run_gtk_shell(config, assets, attach);
  });
}
