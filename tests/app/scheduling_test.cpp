// Where the browser's commands run: a command that only hands requests to the HTTP client
// starts where the call arrives, so it answers even when every worker is busy; work that may
// stall has a lane of its own, so tab placement never waits behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "shell/headless/headless_shell.hpp"

namespace tovren::app {
namespace {

using namespace std::chrono_literals;

// Long enough never to fire on a loaded machine; the assertions are about order, not speed.
constexpr auto kPatience = 30s;

// Every service on a loopback port where nothing listens: each request fails at once.
net::ServiceEndpoints dead_endpoints() {
  const net::ServiceEndpoints defaults;
  net::ServiceEndpoints endpoints;
  for (const auto& [name, origin] : defaults.all()) endpoints.set(name, "http://127.0.0.1:9");
  return endpoints;
}

// A gate the stuck commands wait behind; opened when the test ends, whatever happens.
class Gate {
 public:
  Gate() : opened_(open_.get_future().share()) {}
  ~Gate() { open(); }
  void open() {
    if (!done_) {
      done_ = true;
      open_.set_value();
    }
  }
  void wait() const { opened_.wait(); }
  [[nodiscard]] std::shared_future<void> future() const { return opened_; }

 private:
  std::promise<void> open_;
  std::shared_future<void> opened_;
  bool done_ = false;
};

// The browser's command table plus `stuck`, a pool command that waits behind the gate.
std::vector<Command> table_with_stuck(std::shared_future<void> gate) {
  auto table = command_table();
  table.push_back({"stuck", RunsOn::Pool, {}, [gate](Context&, const Args&, Reply reply) {
                     gate.wait();
                     reply(Json(nullptr));
                   }});
  return table;
}

TEST(Scheduling, HttpCommandsAnswerWhileEveryWorkerIsBusy) {
  Gate gate;
  auto shared = std::move(create_shared_objects(dead_endpoints())).value();
  shell::HeadlessShell shell;
  // Reset by hand once the gate is open: its workers are joined when it goes.
  auto dispatcher = std::make_unique<Dispatcher>(table_with_stuck(gate.future()), Context{shared, shell});
  for (int i = 0; i < 64; ++i) dispatcher->dispatch("stuck", Payload{"{}"}, [](Result<Json>) {});

  struct Case {
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"tovren_search", R"({"query":"q"})"},
      {"tovren_news", R"({"query":"q"})"},
      {"tovren_images", R"({"query":"q"})"},
      {"tovren_videos", R"({"query":"q"})"},
      {"tovren_predictive_search", R"({"query":"q"})"},
      {"tovren_ai_overview", R"({"query":"q","results":[],"cloudOrigin":"http://127.0.0.1:9"})"},
      {"tovren_web_sources", R"({"query":"q"})"},
      {"inspect_page_native", R"({"url":"http://127.0.0.1:9/"})"},
      {"ghost_fetch_raw", R"({"url":"http://127.0.0.1:9/"})"},
      {"resolve_doh_native", R"({"domain":"example.com"})"},
      {"verify_ota_manifest_native", R"({"manifestUrl":"http://127.0.0.1:9/m.json"})"},
  };
  std::vector<std::future<Result<Json>>> answers;
  for (const auto& c : cases) {
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    answers.push_back(answer->get_future());
    dispatcher->dispatch(c.command, Payload{c.args}, [answer](Result<Json> r) { answer->set_value(std::move(r)); });
  }
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].wait_until(deadline), std::future_status::ready)
        << cases[i].command << " waited behind the busy workers";
  }
  gate.open();
  dispatcher.reset();
}

// The browser's command table with the handlers of `stalling` replaced by ones that wait
// behind the gate (where each command runs is left as the table says).
std::vector<Command> table_stalling(const std::vector<std::string_view>& stalling, std::shared_future<void> gate) {
  auto table = command_table();
  for (auto& command : table) {
    if (std::find(stalling.begin(), stalling.end(), command.name) == stalling.end()) continue;
    command.handler = [gate](Context&, const Args&, Reply reply) {
      gate.wait();
      reply(Json(nullptr));
    };
  }
  return table;
}

// Calls arrive on the shell's UI thread, as they do from the browser page.
class Bridge {
 public:
  Bridge(Dispatcher& dispatcher, shell::HeadlessShell& shell) : dispatcher_(dispatcher), shell_(shell) {}
  std::future<Result<Json>> call(std::string command, std::string args) {
    auto answer = std::make_shared<std::promise<Result<Json>>>();
    auto future = answer->get_future();
    shell_.post([this, command = std::move(command), args = std::move(args), answer] {
      dispatcher_.dispatch(command, Payload{args}, [answer](Result<Json> r) { answer->set_value(std::move(r)); });
    });
    return future;
  }

 private:
  Dispatcher& dispatcher_;
  shell::HeadlessShell& shell_;
};

// A dispatcher whose `stalling` commands wait behind a gate, reached through the bridge. However
// a test ends, the stalled calls are let go and the UI thread drained before anything they use
// goes away (the members then go in reverse order: the dispatcher joins its workers first).
struct StalledLanes {
  explicit StalledLanes(const std::vector<std::string_view>& stalling)
      : dispatcher(table_stalling(stalling, gate.future()), Context{shared, shell}) {}
  ~StalledLanes() {
    gate.open();
    shell.drain();
  }

  Gate gate;
  SharedObjects shared = std::move(create_shared_objects(dead_endpoints())).value();
  shell::HeadlessShell shell;
  Dispatcher dispatcher;
  Bridge bridge{dispatcher, shell};
};

// Everything a page could leave waiting on the file system or on child processes: a stuck
// Bookmarks file, extension folder, browser detection or registration.
const std::vector<std::string_view> kStalling = {"import_browser_bookmarks", "load_chrome_mv3_extension",
                                                 "detect_installed_browsers", "register_default_browser_os"};

TEST(Scheduling, TabPlacementNeverWaitsBehindStalledWork) {
  StalledLanes lanes(kStalling);
  auto& bridge = lanes.bridge;
  auto& shell = lanes.shell;

  int stalled_answered = 0;
  std::vector<std::future<Result<Json>>> stalled;
  for (int i = 0; i < 16; ++i) {
    for (auto name : kStalling)
      stalled.push_back(bridge.call(std::string(name), R"({"browserId":"x","folderPath":"/x"})"));
  }

  // What the interface waits on: placing, hiding and closing tabs, the arena, telemetry and
  // the shield, all while every stalled call is still stalled.
  struct Case {
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"sync_tab_webview",
       R"({"bounds":{"tabId":"t1","url":"https://example.com/","x":0,"y":80,"width":800,"height":600,"visible":true}})"},
      {"hide_all_tab_webviews", "{}"},
      {"close_tab_webview", R"({"tabId":"t1"})"},
      {"get_volatile_arena_status", "{}"},
      {"get_native_telemetry", "{}"},
      {"check_network_shield_url", R"({"url":"https://example.com/"})"},
      {"list_chrome_mv3_extensions", "{}"},
  };
  std::vector<std::future<Result<Json>>> answers;
  for (const auto& c : cases) answers.push_back(bridge.call(c.command, c.args));
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_EQ(answers[i].wait_until(deadline), std::future_status::ready)
        << cases[i].command << " waited behind the stalled calls";
    auto r = answers[i].get();
    EXPECT_TRUE(r.ok()) << cases[i].command << ": " << r.error();
  }
  for (auto& s : stalled) {
    if (s.wait_for(0s) == std::future_status::ready) ++stalled_answered;
  }
  EXPECT_EQ(stalled_answered, 0);
  // The tab was really placed (and then closed) through the shell.
  shell.drain();
  auto log = shell.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().rfind("create tab_wv_t1 https://example.com/", 0), 0u) << log.front();

  // Let go, every stalled call still gets its answer: none was dropped for lack of a thread.
  lanes.gate.open();
  for (auto& s : stalled)
    ASSERT_EQ(s.wait_until(std::chrono::steady_clock::now() + kPatience), std::future_status::ready);
}

TEST(Scheduling, OneStalledCallDoesNotHoldUpTheNextOfItsKind) {
  // Only bookmark imports stall; browser detection runs for real.
  StalledLanes lanes({"import_browser_bookmarks"});
  auto& bridge = lanes.bridge;

  // More stalled calls than the machine has cores, or than a fixed pool sized by them has threads.
  std::vector<std::future<Result<Json>>> stalled;
  for (int i = 0; i < 8; ++i) stalled.push_back(bridge.call("import_browser_bookmarks", R"({"browserId":"chrome"})"));
  auto detected = bridge.call("detect_installed_browsers", "{}");
  ASSERT_EQ(detected.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(detected.get().ok());
  for (auto& s : stalled) EXPECT_NE(s.wait_for(0s), std::future_status::ready);
}

}  // namespace
}  // namespace tovren::app
