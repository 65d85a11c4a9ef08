// Start-up and assembly of the browser, and the command bridge between the pages and the
// native core: the command table, argument decoding and the dispatcher.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "extensions/extensions.hpp"
#include "network_shield/network_shield.hpp"
#include "search/search.hpp"
#include "shell/shell.hpp"
#include "tabs/tabs.hpp"
#include "volatile_arena/volatile_arena.hpp"

namespace tovren::app {

// JSON text of a value; invalid UTF-8 inside strings becomes U+FFFD instead of throwing.
std::string to_text(const Json& value);

// The five objects every command may reach, created once, in this order, for the life of
// the process.
struct SharedObjects {
  std::unique_ptr<tabs::TabRegistry> state;
  std::unique_ptr<net::HttpClient> http;
  std::unique_ptr<volatile_arena::VolatileSecretArena> arena;
  std::unique_ptr<network_shield::NetworkShieldTelemetry> shield;
  std::unique_ptr<extensions::Mv3ExtensionRegistry> registry;  // also reached as `mv3Reg`
  // The sites the user turned the shield off for; part of the shield, kept beside its counters.
  std::unique_ptr<network_shield::ShieldExceptions> shield_exceptions;
};

// Builds the shared objects. The HTTP client falls back to default settings when the
// configured one cannot be built; when that fails too the result is the failure.
[[nodiscard]] Result<SharedObjects> create_shared_objects(net::ServiceEndpoints endpoints);

// Where a command runs. Work that may stall has a lane of its own, so that tab placement and
// the other calls the interface waits on never queue behind it.
enum class RunsOn {
  Ui,        // at once, on the thread the call arrives on (the UI thread): cheap work only
  Http,      // started at once on the arriving thread: it only hands requests to the HTTP
             // client, whose I/O thread answers, so no worker needs to wake for it
  Pool,      // a task on the worker pool: work that waits on nothing but the UI thread (tab
             // web views, the arena, telemetry), so every task there ends soon
  Blocking,  // a task on the blocking lane: files, child processes, the system; anything
             // that may wait for as long as the outside world makes it
};
enum class ArgKind { Text, OptionalText, List, Bounds, Bool, Number };

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// Decoded arguments, in the order of the command's row.
class Args {
 public:
  using Value = std::variant<std::string, std::optional<std::string>, Json, tabs::NativeTabWebviewBounds, bool, double>;
  void push(Value v) { values_.push_back(std::move(v)); }
  [[nodiscard]] const std::string& text(std::size_t i) const { return std::get<0>(values_.at(i)); }
  [[nodiscard]] const std::optional<std::string>& optional_text(std::size_t i) const {
    return std::get<1>(values_.at(i));
  }
  [[nodiscard]] const Json& list(std::size_t i) const { return std::get<2>(values_.at(i)); }
  [[nodiscard]] const tabs::NativeTabWebviewBounds& bounds(std::size_t i) const { return std::get<3>(values_.at(i)); }
  [[nodiscard]] bool boolean(std::size_t i) const { return std::get<4>(values_.at(i)); }
  [[nodiscard]] double number(std::size_t i) const { return std::get<5>(values_.at(i)); }

 private:
  std::vector<Value> values_;
};

// What a command reaches: the shared objects and the shell (the application handle).
struct Context {
  SharedObjects& shared;
  shell::Shell& shell;
};

// Answers a call exactly once: a JSON value, or one error text.
using Reply = std::function<void(Result<Json>)>;
// A handler answers through `reply`, at once or later from any thread.
using Handler = std::function<void(Context&, const Args&, Reply)>;

struct Command {
  std::string_view name;
  RunsOn runs_on;
  std::vector<ArgSpec> args;
  Handler handler;
};

// Wraps a handler that computes its answer before returning.
template <typename F>
Handler sync_handler(F f) {
  return [f = std::move(f)](Context& ctx, const Args& args, Reply reply) { reply(f(ctx, args)); };
}

// The command table of the browser. Fixed once built.
std::vector<Command> command_table();

// Worker threads, started as tasks need them: a task that finds no idle thread gets a new
// one until `max_threads` run; past that, tasks wait their turn in order.
class WorkerPool {
 public:
  explicit WorkerPool(std::size_t max_threads);
  ~WorkerPool();  // drops the tasks not started and waits for the running ones
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  void submit(std::function<void()> task);

 private:
  void work();
  const std::size_t max_threads_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::size_t idle_ = 0;  // threads waiting for a task
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

using Payload = shell::CallPayload;

class Dispatcher {
 public:
  Dispatcher(std::vector<Command> table, Context context);
  // UI and HTTP commands start on the caller's thread (the UI thread); pool and blocking
  // commands are queued on their lane and answer when they end. `reply` may be called on
  // any thread.
  void dispatch(std::string_view name, const Payload& payload, Reply reply);

 private:
  void run_guarded(const Command& command, const Args& args, Reply reply);
  std::vector<Command> table_;
  Context context_;
  WorkerPool pool_;
  WorkerPool blocking_;
};

// Decodes `payload` for `command`; the error is the complete "invalid args ..." text.
[[nodiscard]] Result<Args> decode_args(const Command& command, const Payload& payload);

// Turns a dispatcher into the shell's call entry: results travel as JSON text.
shell::CallHandler call_handler(Dispatcher& dispatcher);

// The platform half of start-up: creates the shell and its main window, asks `attach` for
// the call entry of the pages, runs the event loop and returns the exit status.
using ShellLauncher = std::function<int(const std::function<shell::CallHandler(shell::Shell&)>& attach)>;

// The browser's entry: builds the shared objects and the command table, prepares the
// compiled-in context on an 8 MiB start-up thread, then hands over to the shell. The outside
// services live at `endpoints`: the browser keeps the defaults, test builds point them at
// loopback fixture servers.
int run(net::ServiceEndpoints endpoints, const ShellLauncher& launch);
inline int run(const ShellLauncher& launch) { return run({}, launch); }

}  // namespace tovren::app
