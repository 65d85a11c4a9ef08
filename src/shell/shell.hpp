// The seam between the browser core and the platform's window and web view toolkit.
//
// Everything that touches a window or a web view goes through `Shell`. The core never
// includes toolkit headers; `GtkShell` (shell/gtk) is the product and `HeadlessShell`
// (shell/headless) records every request for tests and developer tools.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "common/result.hpp"

namespace tovren::shell {

inline constexpr std::string_view kMainLabel = "main";

// A rectangle in logical (CSS) pixels relative to the main window's client area.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

struct ChildWebviewSpec {
  std::string label;
  std::string url;
  // Runs at document start in the top-level frame of every document the view loads.
  std::string init_script;
  Rect rect;
};

// The requests a web view accepts. They are fire-and-forget: carried out on the UI
// thread in the order posted; a request for a label that does not exist is dropped.
namespace req {
struct Move {
  double x, y;
};
struct Resize {
  double width, height;
};
struct Navigate {
  std::string url;
};
struct Evaluate {
  std::string script;
};
struct Show {};
struct Hide {};
struct Reload {};
struct ClearBrowsingData {};
struct Close {};
}  // namespace req

using WebviewRequest = std::variant<req::Move, req::Resize, req::Navigate, req::Evaluate, req::Show, req::Hide,
                                    req::Reload, req::ClearBrowsingData, req::Close>;

// One line of text per request, e.g. "tab_wv_1 resize 800x600"; used in traces and tests.
std::string describe(std::string_view label, const WebviewRequest& request);

// One call of a page: a command name and its arguments as JSON text, or raw bytes
// (which carry no keys).
struct CallPayload {
  std::string json = "{}";
  bool bytes = false;
};
// Answers a page call once: JSON text on success, the error text otherwise.
using CallReply = std::function<void(Result<std::string>)>;
using CallHandler = std::function<void(std::string_view command, const CallPayload&, CallReply)>;

class Shell {
 public:
  virtual ~Shell() = default;

  // Runs `task` on the UI thread after every task and request posted before it.
  virtual void post(std::function<void()> task) = 0;

  // Lookups are safe from any thread. A web view counts as existing from the moment its
  // creation succeeded until its close request was posted.
  [[nodiscard]] virtual bool window_exists(std::string_view label) const = 0;
  [[nodiscard]] virtual bool webview_exists(std::string_view label) const = 0;

  // Creates a child web view of window `parent`. Must be called off the UI thread: the
  // caller waits until the UI thread reports success or the engine's error text.
  [[nodiscard]] virtual Result<void> add_child_webview(std::string_view parent, ChildWebviewSpec wanted) = 0;

  // Posts one request for the web view `label` to the UI thread.
  virtual void request(std::string_view label, WebviewRequest request) = 0;
};

}  // namespace tovren::shell
