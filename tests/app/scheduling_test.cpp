// Where the browser's commands run: a command that only hands requests to the HTTP client
// starts where the call arrives, so it answers even when every worker is busy.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tovren::app
