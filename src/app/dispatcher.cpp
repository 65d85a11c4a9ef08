#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <system_error>

#include "app/app.hpp"

namespace tovren::app {

namespace {

// Pool tasks only wait on the UI thread, so a few threads per core keep the lane moving.
std::size_t pool_threads() { return std::max<std::size_t>(4, 2 * std::max(1u, std::thread::hardware_concurrency())); }

// Blocking work gets a thread per waiting call up to this many, so one stuck file read or
// child process does not hold up the next call of its kind.
constexpr std::size_t kBlockingThreads = 16;

}  // namespace

WorkerPool::WorkerPool(std::size_t max_threads) : max_threads_(std::max<std::size_t>(1, max_threads)) {}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    queue_.clear();  // calls not started yet are dropped, as when the process ends
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ++idle_;
    cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (stopping_) return;
    {
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      // A task that escapes with an exception must not end the process; the dispatcher's
      // tasks answer their call before it gets here.
      try {
        task();
      } catch (...) {}
    }  // the task and what it holds go before the lock is taken again
    lock.lock();
  }
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
    // Threads already woken for earlier tasks still count as idle until they take one.
    if (queue_.size() > idle_ && threads_.size() < max_threads_) {
      try {
        threads_.emplace_back([this] { work(); });
        return;  // the new thread takes the task without being woken
      } catch (const std::system_error&) {
        // No thread to be had: the task waits for one of those running.
      }
    }
  }
  cv_.notify_one();
}

Dispatcher::Dispatcher(std::vector<Command> table, Context context)
    : table_(std::move(table)), context_(context), pool_(pool_threads()), blocking_(kBlockingThreads) {}

void Dispatcher::dispatch(std::string_view name, const Payload& payload, Reply reply) {
  auto it = std::find_if(table_.begin(), table_.end(), [&](const Command& c) { return c.name == name; });
  if (it == table_.end()) {
    reply(Error{"Command " + std::string(name) + " not found"});
    return;
  }
  auto args = decode_args(*it, payload);
  if (!args) {
    reply(Error{args.error()});
    return;
  }
  const Command& command = *it;
  if (command.runs_on == RunsOn::Ui || command.runs_on == RunsOn::Http) {
    run_guarded(command, *args, std::move(reply));
    return;
  }
  WorkerPool& lane = command.runs_on == RunsOn::Blocking ? blocking_ : pool_;
  lane.submit([this, &command, args = std::move(args).value(), reply = std::move(reply)]() mutable {
    run_guarded(command, args, std::move(reply));
  });
}

void Dispatcher::run_guarded(const Command& command, const Args& args, Reply reply) {
  // The last resort: a handler that throws answers an error instead of ending the process
  // (and, with it, the secrets held in the arena). A call is answered once, so the error goes
  // out only when the handler had not answered yet.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  auto shared_reply = std::make_shared<Reply>(std::move(reply));
  Reply once = [answered, shared_reply](Result<Json> r) {
    if (answered->exchange(true)) return;
    (*shared_reply)(std::move(r));
  };
  try {
    command.handler(context_, args, once);
  } catch (const std::exception& e) {
    once(Error{"Command " + std::string(command.name) + " failed: " + e.what()});
  } catch (...) {
    once(Error{"Command " + std::string(command.name) + " failed"});
  }
}

shell::CallHandler call_handler(Dispatcher& dispatcher) {
  return [&dispatcher](std::string_view command, const shell::CallPayload& payload, shell::CallReply reply) {
    dispatcher.dispatch(command, payload, [reply = std::move(reply)](Result<Json> r) {
      if (r) {
        reply(to_text(*r));
      } else {
        reply(Error{r.error()});
      }
    });
  };
}

}  // namespace tovren::app
