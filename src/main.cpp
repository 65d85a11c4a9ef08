// The browser itself (the engine program that tovren-browser starts when no browser runs yet):
// addresses on its command line open in new tabs; when a browser already runs in this session
// after all, they are handed to it and this process ends at once.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.hpp"
#include "assets/assets.hpp"
#include "launcher/command_line.hpp"
#include "network_shield/network_shield.hpp"
#include "shell/gtk/gtk_shell.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args;
  tovren::net::ServiceEndpoints endpoints;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
#ifdef TOVREN_SERVICE_OPTION
    // Test builds only: "--service NAME=ORIGIN" points an outside service at a loopback
    // fixture server. The browser itself has no such option.
    if (arg == "--service" && i + 1 < argc) {
      const std::string service = argv[++i];
      const auto eq = service.find('=');
      if (eq == std::string::npos || !endpoints.set(service.substr(0, eq), service.substr(eq + 1))) {
        std::fprintf(stderr, "tovren-browser: unknown service or bad form: %s\n", service.c_str());
        return 2;
      }
      continue;
    }
#endif
    args.emplace_back(arg);
  }
  const auto line = tovren::launcher::read_command_line(args);
  if (tovren::launcher::answer_help_or_version(line)) return 0;
  for (const auto& complaint : line.complaints) std::fprintf(stderr, "%s\n", complaint.c_str());
  const std::vector<std::string>& addresses = line.addresses;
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
