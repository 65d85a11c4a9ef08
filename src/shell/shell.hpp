// The seam between the browser core and the platform's window and web view toolkit.
//
// Everything that touches a window or a web view goes through `Shell`. The core never
// includes toolkit headers; `GtkShell` (shell/gtk) is the product and `HeadlessShell`
// (shell/headless) records every request for tests and developer tools.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/result.hpp"

namespace tovren::shell {

inline constexpr std::string_view kMainLabel = "main";
// The origin of the browser's own pages in the main view.
inline constexpr std::string_view kOwnPagesOrigin = "tovren://app";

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
// Clears what the sites this tab view has shown keep in the shared profile (cookies, storage,
// cache), except sites that another tab view has shown too: they are still in use there.
struct ClearSiteData {};
struct Close {};
// The engine's own history: the page comes back with its scroll position.
struct GoBack {};
struct GoForward {};
struct Stop {};
struct FindClear {};
// Page zoom, 1 = 100 %.
struct Zoom {
  double level;
};
}  // namespace req

using WebviewRequest = std::variant<req::Move, req::Resize, req::Navigate, req::Evaluate, req::Show, req::Hide,
                                    req::Reload, req::ClearBrowsingData, req::ClearSiteData, req::Close, req::GoBack,
                                    req::GoForward, req::Stop, req::FindClear, req::Zoom>;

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

// What a tab web view shows; reported whenever one of these changes.
struct ViewState {
  std::string url;
  std::string title;
  bool is_loading = false;
  double progress = 0;  // 0..1
  bool can_go_back = false;
  bool can_go_forward = false;
};

// Crashed: the process that drew the page ended (a crash, a kill, or the engine's memory
// limit); the shell has closed the view.
enum class LoadFailureKind { Network, Tls, Http, Blocked, Crashed };

// What becomes of a top-level navigation that a tab's page started by itself.
struct NavigationDecision {
  enum class Action { Allow, Refuse, LoadInstead };
  Action action = Action::Allow;
  std::string url;  // LoadInstead: the address to load in its place
};

struct DownloadInfo {
  std::string id;
  std::string label;  // the tab web view that started it; "main" for the browser's own pages
  std::string url;
  std::string file_name;
  std::string path;
  std::uint64_t received_bytes = 0;
  std::uint64_t total_bytes = 0;
  enum class State { Running, Finished, Failed, Cancelled } state = State::Running;
};

struct PermissionInfo {
  std::string id;
  std::string label;
  std::string origin;
  std::string kind;  // "geolocation", "notifications", "camera", ...
};

// Receives what the tab web views report. Called on the UI thread; keep it quick.
class ViewObserver {
 public:
  virtual ~ViewObserver() = default;
  // A top-level navigation started inside the page (link, form, script, redirect).
  virtual NavigationDecision page_navigation(std::string_view label, std::string_view url) = 0;
  // The view now shows a document from `url` (the page moved by itself or was sent there).
  virtual void committed(std::string_view label, std::string_view url) = 0;
  virtual void state_changed(std::string_view label, const ViewState& state) = 0;
  virtual void load_failed(std::string_view label, std::string_view url, LoadFailureKind kind,
                           std::string_view message) = 0;
  // The web process of tab view `label` ended. The shell has already forgotten the view (it
  // no longer exists for lookups) and closes it; `url` is the address it showed.
  virtual void view_crashed(std::string_view label, std::string_view url, std::string_view message) = 0;
  // The main view's web process ended. The shell has already forgotten every tab view and
  // closes them; the browser's own page loads again right after this call.
  virtual void tab_views_dropped() = 0;
  // The page asked for a new window (window.open, target="_blank") on `url`.
  virtual void open_request(std::string_view label, std::string_view url) = 0;
  virtual void download(const DownloadInfo& info) = 0;
  virtual void permission_request(const PermissionInfo& info) = 0;
  virtual void permission_settled(std::string_view id, bool allowed) = 0;
  // An address another program handed over, which the page will open in a new tab: the view
  // that tab would get (the address the guard cleans it to, checked without counting, and the
  // initialization script), so that its page can start loading before the page asks for it.
  // Nullopt when the guard refuses it. The label is left empty.
  virtual std::optional<ChildWebviewSpec> launcher_tab(std::string_view address) {
    (void)address;
    return std::nullopt;
  }
};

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

  // Finds `text` in the page of `label`, highlights the matches and moves to the next one.
  // Must be called off the UI thread; answers the number of matches, nullopt without a view.
  [[nodiscard]] virtual std::optional<unsigned> find_in_page(std::string_view label, std::string text, bool backwards,
                                                             bool case_sensitive) = 0;

  // Sends one event (a name and its JSON data) to the main view's pages, never to a tab.
  // Safe from any thread. "open_request" events wait until the page listens for them.
  virtual void emit_event(std::string_view name, std::string json) = 0;

  // Where the tab web views' reports go; set once before the event loop runs.
  virtual void set_observer(ViewObserver* observer) = 0;

  virtual void cancel_download(std::string_view id) = 0;
  // Saves a file the main view's page made itself (a blob: address of its own) into the download
  // folder as `file_name` (already checked), the way every download is saved, events included.
  // Must be called off the UI thread; answers the download's id.
  [[nodiscard]] virtual Result<std::string> save_page_download(std::string url, std::string file_name) = 0;
  virtual void answer_permission(std::string_view id, bool allow) = 0;

  // The sites (registrable domains) whose pages tab web views load with the shield off: no
  // tracker filter and no initialization script in documents whose top-level address is on one
  // of them. Takes effect from each view's next load; `applied` runs once (on any thread) when
  // it has, or when the shell gave up on it. Shells without these protections apply nothing.
  virtual void set_shield_exceptions(std::vector<std::string> sites, std::function<void()> applied) {
    (void)sites;
    applied();
  }
};

}  // namespace tovren::shell
