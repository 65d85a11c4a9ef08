// Native tab web views: the registry of per-tab child web views and their placement.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace tovren::tabs {

// Where the browser page wants a tab's web page shown, in logical pixels relative to the
// main window's client area.
struct NativeTabWebviewBounds {
  std::string tabId;
  std::string url;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool visible = false;
};

// Remembers which tab web views exist and the cleaned address each was last sent to.
class TabRegistry {
 public:
  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mu_);
    return urls_.size();
  }

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> urls_;  // label -> cleaned URL
};

}  // namespace tovren::tabs
