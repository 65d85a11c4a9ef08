// A shell without a screen: it runs a UI thread of its own, keeps the set of web views it
// was asked to create, and records every request in the order the UI thread received it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell.hpp"

namespace tovren::shell {

class HeadlessShell final : public Shell {
 public:
  struct Options {
    bool has_main_window = true;
    bool trace = false;  // print every request on standard error
  };

  HeadlessShell();
  explicit HeadlessShell(Options options);
  ~HeadlessShell() override;
  HeadlessShell(const HeadlessShell&) = delete;
  HeadlessShell& operator=(const HeadlessShell&) = delete;

  void post(std::function<void()> task) override;
  bool window_exists(std::string_view label) const override;
  bool webview_exists(std::string_view label) const override;
  Result<void> add_child_webview(std::string_view parent, ChildWebviewSpec wanted) override;
  void request(std::string_view label, WebviewRequest request) override;
  std::optional<unsigned> find_in_page(std::string_view label, std::string text, bool backwards,
                                       bool case_sensitive) override;
  void emit_event(std::string_view name, std::string json) override;
  void set_observer(ViewObserver* observer) override;
  void cancel_download(std::string_view id) override;
  Result<std::string> save_page_download(std::string url, std::string file_name) override;
  void answer_permission(std::string_view id, bool allow) override;

  // The observer set by the core, to play a tab page's reports in tests.
  [[nodiscard]] ViewObserver* observer() const { return observer_; }
  // The events sent to the main view so far, "name json" each.
  std::vector<std::string> events() const;
  // The number of matches find_in_page answers (default 0).
  void set_find_matches(unsigned n);

  // Makes the next child creations fail with `error` (nullopt: succeed again).
  void fail_creations_with(std::optional<std::string> error);
  // Waits until everything posted so far has run on the UI thread.
  void drain();
  // The recorded requests, one line each ("create tab_wv_1 https://a/ 0,0 10x10", ...).
  std::vector<std::string> log() const;
  void clear_log();
  // The init script a child was created with, if it exists.
  std::optional<std::string> init_script(std::string_view label) const;
  std::optional<Rect> rect(std::string_view label) const;

 private:
  void record(std::string line);
  void ui_loop();

  Options options_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::set<std::string, std::less<>> webviews_;  // what exists once the queue has run
  struct Child {
    std::string init_script;
    Rect rect;
  };
  std::map<std::string, Child, std::less<>> children_;
  std::vector<std::string> log_;
  std::optional<std::string> creation_error_;
  std::vector<std::string> events_;
  unsigned find_matches_ = 0;
  unsigned saved_downloads_ = 0;  // UI thread only
  ViewObserver* observer_ = nullptr;
  std::thread ui_;
};

}  // namespace tovren::shell
