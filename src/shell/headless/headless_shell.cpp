/*
 * Stands in for a real shell without a screen: one worker thread runs posted tasks in FIFO order
 * as the UI thread would, while lookups and test accessors read shared state under the single
 * mutex mu_. Calls that need an answer (creation, find, saving a page download, drain) post a task
 * carrying a promise and block on its future, so they must be made off the worker thread. Each
 * request becomes a log line on the worker thread, so the log keeps queue order. webviews_ gains a
 * label when its creation task runs and loses it as soon as a close is requested; children_
 * changes only inside tasks.
 */
#include "shell/headless/headless_shell.hpp"

#include <cstdio>
#include <future>

namespace tovren::shell {

HeadlessShell::HeadlessShell() : HeadlessShell(Options{}) {}

HeadlessShell::HeadlessShell(Options options) : options_(options) {
  if (options_.has_main_window) webviews_.insert(std::string(kMainLabel));
  ui_ = std::thread([this] { ui_loop(); });
}

HeadlessShell::~HeadlessShell() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  ui_.join();
}

// Returns only once stopping_ is set and the queue is empty, so tasks posted before destruction
// still run before the destructor's join returns.
void HeadlessShell::ui_loop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping and drained
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs outside the lock because tasks take mu_ themselves, and std::mutex is not recursive.
    task();
  }
}

void HeadlessShell::post(std::function<void()> task) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(task));
  }
  cv_.notify_one();
}

bool HeadlessShell::window_exists(std::string_view label) const {
  return options_.has_main_window && label == kMainLabel;
}

bool HeadlessShell::webview_exists(std::string_view label) const {
  std::lock_guard lock(mu_);
  return webviews_.contains(label);
}

// Called from tasks on the worker thread in the shown code, so log_ holds lines in the order tasks
// ran.
void HeadlessShell::record(std::string line) {
  if (options_.trace) std::fprintf(stderr, "%s\n", line.c_str());
  std::lock_guard lock(mu_);
  log_.push_back(std::move(line));
}

Result<void> HeadlessShell::add_child_webview(std::string_view parent, ChildWebviewSpec wanted) {
  std::promise<Result<void>> done;
  auto outcome = done.get_future();
  // done lives on this caller's stack; capturing it by reference holds because outcome.get() below
  // waits until the task has set it.
  post([this, parent = std::string(parent), wanted = std::move(wanted), &done]() mutable {
    std::optional<std::string> error;
    {
      std::lock_guard lock(mu_);
      // Checked on the worker thread, so a close posted earlier has already freed its label; an
      // injected creation_error_ applies only when both other checks pass.
      if (!window_exists(parent)) {
        error = "no window labelled " + parent;
      } else if (webviews_.contains(wanted.label)) {
        error = "a webview with label `" + wanted.label + "` already exists";
      } else {
        error = creation_error_;
      }
    }
    // Four %g values (each at most about 13 characters) plus separators fit in 96 bytes; e.g. rect
    // {0, 0, 10, 10} gives "0,0 10x10".
    char geometry[96];
    std::snprintf(geometry, sizeof geometry, "%g,%g %gx%g", wanted.rect.x, wanted.rect.y, wanted.rect.width,
                  wanted.rect.height);
    // Failed creations are logged too, ending in " failed".
    record("create " + wanted.label + " " + wanted.url + " " + geometry + (error ? " failed" : ""));
    if (error) {
      done.set_value(Error{*error});
      return;
    }
    {
      std::lock_guard lock(mu_);
      webviews_.insert(wanted.label);
      children_[wanted.label] = Child{std::move(wanted.init_script), wanted.rect};
    }
    done.set_value(Result<void>{});
  });
  return outcome.get();
}

void HeadlessShell::request(std::string_view label, WebviewRequest request) {
  // Erased before posting so webview_exists turns false at once and a creation posted after this
  // close finds the label free; the main label is never erased.
  if (std::holds_alternative<req::Close>(request)) {
    // From now on the label is free: a creation posted after this close must succeed.
    std::lock_guard lock(mu_);
    if (label != kMainLabel) webviews_.erase(std::string(label));
  }
  post([this, label = std::string(label), request = std::move(request)] {
    record(describe(label, request));
    std::lock_guard lock(mu_);
    auto it = children_.find(label);
    // Requests for labels without a child entry, the main view included, are logged but change
    // nothing.
    if (it == children_.end()) return;
    if (auto* m = std::get_if<req::Move>(&request)) {
      it->second.rect.x = m->x;
      it->second.rect.y = m->y;
    } else if (auto* r = std::get_if<req::Resize>(&request)) {
      it->second.rect.width = r->width;
      it->second.rect.height = r->height;
    } else if (std::holds_alternative<req::Close>(request)) {
      children_.erase(it);
    }
  });
}

std::optional<unsigned> HeadlessShell::find_in_page(std::string_view label, std::string text, bool backwards,
                                                    bool case_sensitive) {
  std::promise<std::optional<unsigned>> done;
  auto outcome = done.get_future();
  post([&, label = std::string(label)] {
    record(label + " find " + text + (backwards ? " backwards" : "") + (case_sensitive ? " case" : ""));
    std::lock_guard lock(mu_);
    // The answer ignores text and flags: any existing child gets the count from set_find_matches.
    done.set_value(children_.contains(label) ? std::optional<unsigned>(find_matches_) : std::nullopt);
  });
  return outcome.get();
}

void HeadlessShell::emit_event(std::string_view name, std::string json) {
  std::lock_guard lock(mu_);
  events_.push_back(std::string(name) + " " + json);
}

void HeadlessShell::set_observer(ViewObserver* observer) { observer_ = observer; }

void HeadlessShell::cancel_download(std::string_view id) {
  post([this, id = std::string(id)] { record("cancel-download " + id); });
}

Result<std::string> HeadlessShell::save_page_download(std::string url, std::string file_name) {
  std::promise<std::string> done;
  auto id = done.get_future();
  // url and file_name are captured by reference; they outlive the task because id.get() waits for
  // it. The first saved download gets id "dl-1".
  post([&] {
    record("save-download " + url + " " + file_name);
    done.set_value("dl-" + std::to_string(++saved_downloads_));
  });
  return id.get();
}

void HeadlessShell::answer_permission(std::string_view id, bool allow) {
  post([this, id = std::string(id), allow] { record("permission " + id + (allow ? " allow" : " deny")); });
}

std::vector<std::string> HeadlessShell::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

void HeadlessShell::set_find_matches(unsigned n) {
  std::lock_guard lock(mu_);
  find_matches_ = n;
}

void HeadlessShell::fail_creations_with(std::optional<std::string> error) {
  std::lock_guard lock(mu_);
  creation_error_ = std::move(error);
}

void HeadlessShell::drain() {
  std::promise<void> done;
  // The queue is FIFO with one worker, so this promise is set only after every earlier task has
  // finished.
  post([&] { done.set_value(); });
  done.get_future().wait();
}

std::vector<std::string> HeadlessShell::log() const {
  std::lock_guard lock(mu_);
  return log_;
}

void HeadlessShell::clear_log() {
  std::lock_guard lock(mu_);
  log_.clear();
}

std::optional<std::string> HeadlessShell::init_script(std::string_view label) const {
  std::lock_guard lock(mu_);
  auto it = children_.find(label);
  if (it == children_.end()) return std::nullopt;
  return it->second.init_script;
}

std::optional<Rect> HeadlessShell::rect(std::string_view label) const {
  std::lock_guard lock(mu_);
  auto it = children_.find(label);
  if (it == children_.end()) return std::nullopt;
  return it->second.rect;
}

}  // namespace tovren::shell
