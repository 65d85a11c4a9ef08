// A headless shell, a registry and stand-ins for the shield, the extension scripts and the
// protective script, with helpers that return what the UI thread was asked to do.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/headless/headless_shell.hpp"
#include "tabs/tabs.hpp"

namespace tovren::tabs::testing {

using Log = std::vector<std::string>;

class TabFixture : public ::testing::Test {
 protected:
  explicit TabFixture(shell::HeadlessShell::Options options = {}) : shell_(options) {
    services_.guard = [this](std::string_view address, std::size_t& stripped) -> Result<std::string> {
      ++guard_calls_;
      if (address.find("tracker.test") != std::string_view::npos) {
        ++blocked_;
        return Error{"Navigation blocked by Tovren Ad & Tracker Shield (tracker.test)"};
      }
      std::string clean(address);
      stripped = 0;
      if (auto p = clean.find("?utm_source=x"); p != std::string::npos) {
        clean.erase(p);
        stripped = 1;
      }
      return clean;
    };
    services_.scripts_for_url = [](std::string_view url) -> std::string {
      return url.find("ext.test") != std::string_view::npos ? "/*ext bundle*/" : "";
    };
    services_.init_script = [](std::string_view bundle) {
      return bundle.empty() ? std::string("PROTECT") : "PROTECT\n" + std::string(bundle);
    };
  }

  Result<void> sync(const std::string& tab, const std::string& url, double x, double y, double w, double h,
                    bool visible = true) {
    return sync_tab_webview(shell_, registry_, services_, {tab, url, x, y, w, h, visible});
  }

  // The requests carried out since the last call, once the UI thread is idle.
  Log taken() {
    shell_.drain();
    Log log = shell_.log();
    shell_.clear_log();
    return log;
  }

  shell::HeadlessShell shell_;
  TabRegistry registry_;
  TabServices services_;
  std::atomic<int> guard_calls_{0};
  std::atomic<int> blocked_{0};
};

}  // namespace tovren::tabs::testing
