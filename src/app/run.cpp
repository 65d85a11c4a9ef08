#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.hpp"
#include "app/commands.hpp"
#include "assets/assets.hpp"

namespace tovren::app {
namespace {

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(101);
}

// Runs `work` on a thread with an 8 MiB stack and waits for it.
bool run_on_big_stack(void (*work)(void*), void* arg) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  struct Job {
    void (*work)(void*);
    void* arg;
  } job{work, arg};
  bool ok = pthread_attr_setstacksize(&attr, 8u * 1024 * 1024) == 0;
  pthread_t thread;
  ok = ok && pthread_create(
                 &thread, &attr,
                 [](void* p) -> void* {
                   auto* j = static_cast<Job*>(p);
                   j->work(j->arg);
                   return nullptr;
                 },
                 &job) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

}  // namespace

int run(net::ServiceEndpoints endpoints, const ShellLauncher& launch) {
  // Steps 1-3: the shared objects, in their fixed order.
  auto shared = create_shared_objects(std::move(endpoints));
  if (!shared) fatal("error while running Tovren Standalone Browser: " + shared.error());
  // Step 4: the command table.
  auto table = command_table();
  // Step 5: the compiled-in context, checked on a thread with an 8 MiB stack.
  struct ContextCheck {
    bool ok = false;
  } check;
  if (!run_on_big_stack([](void* p) { static_cast<ContextCheck*>(p)->ok = assets::embedded().lookup("/").has_value(); },
                        &check)) {
    fatal("unable to create thread with 8MiB stack");
  }
  if (!check.ok) fatal("the embedded user interface holds no start page");
  // Steps 6-7: the shell creates the main window on "/" and runs the event loop.
  std::unique_ptr<Dispatcher> dispatcher;
  std::unique_ptr<tabs::TabEventRouter> tab_events;
  int status = launch([&](shell::Shell& shell) {
    dispatcher = std::make_unique<Dispatcher>(std::move(table), Context{*shared, shell});
    // What the tab web views report goes to the browser page; their own navigations meet the guard.
    tab_events = std::make_unique<tabs::TabEventRouter>(shell, *shared->state, tab_services(*shared));
    shell.set_observer(tab_events.get());
    return call_handler(*dispatcher);
  });
  if (status != 0) fatal("error while running Tovren Standalone Browser: event loop failed");
  return 0;
}

}  // namespace tovren::app
