// Helpers shared by the desktop tests that run the GTK shell in-process: the pass/fail tally,
// a fresh profile home, running code on the UI thread and calling a command as the browser
// page does.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/shell.hpp"

namespace desktop_harness {

using namespace std::chrono_literals;

inline int failures = 0;

// Prints one result line and counts it when it failed.
inline void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

// Points the profile folders (and the accessibility bridge) of this process at `home`.
inline void use_home(const std::string& home) {
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
}

// A new empty folder under /tmp named after `prefix`, used as the profile home; nothing when it
// cannot be made.
inline std::optional<std::string> fresh_home(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + "-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) return std::nullopt;
  use_home(name);
  return name;
}

// Runs `f` on the UI thread and waits for its result.
template <typename F>
auto on_ui(tovren::shell::Shell& shell, F f) -> decltype(f()) {
  std::promise<decltype(f())> done;
  shell.post([&] { done.set_value(f()); });
  return done.get_future().get();
}

// One call as the page makes it: posted to the UI thread, answered on any thread ("no answer"
// after 20 s).
inline tovren::Result<std::string> call(tovren::shell::Shell& shell, const tovren::shell::CallHandler& handler,
                                        const std::string& command, const nlohmann::json& args) {
  std::promise<tovren::Result<std::string>> answer;
  auto fut = answer.get_future();
  shell.post([&] {
    handler(command, {args.dump(), false},
            [&answer](tovren::Result<std::string> r) { answer.set_value(std::move(r)); });
  });
  if (fut.wait_for(20s) != std::future_status::ready) return tovren::Error{"no answer"};
  return fut.get();
}

// The browser's own site as a test serves it: `main_page` at "/" and "/index.html", each of
// `others` at its path, nothing anywhere else.
inline tovren::shell::AssetProvider own_pages(std::string main_page,
                                              std::map<std::string, std::string, std::less<>> others = {}) {
  return [main_page = std::move(main_page),
          others = std::move(others)](std::string_view path) -> std::optional<tovren::shell::ServedFile> {
    if (path == "/" || path == "/index.html") return tovren::shell::ServedFile{main_page, "text/html"};
    if (auto it = others.find(path); it != others.end()) return tovren::shell::ServedFile{it->second, "text/html"};
    return std::nullopt;
  };
}

}  // namespace desktop_harness
