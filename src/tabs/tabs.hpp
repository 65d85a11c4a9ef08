// Native tab web views: the registry of per-tab child web views and their placement, the
// session wipe and the process telemetry.
//
// A web page opened in a tab is shown by its own child web view of the main window, laid
// over the rectangle the browser page reserves for it. Everything done to a web view is a
// request posted to the UI thread; the only call that waits for the UI thread is the
// creation of a web view, and it never does so with the registry locked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json.hpp"
#include "common/result.hpp"
#include "shell/shell.hpp"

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

// The largest coordinate or size a placement may carry, in logical pixels.
inline constexpr double kMaxBoundsPixels = 100000;

// The placement in `v`, an object with the seven fields above (others are ignored). The
// coordinates and sizes must be finite numbers from 0 to kMaxBoundsPixels. `repeated_fields`
// names the keys the sender wrote twice inside `v`, in the order met: the parsed value keeps
// only the last, so the decoding refuses them. The error is the reason a typed reader gives
// ("missing field `visible`", "invalid type: string \"1\", expected f64").
[[nodiscard]] Result<NativeTabWebviewBounds> decode_bounds(const Json& v,
                                                           const std::vector<std::string>& repeated_fields = {});

// "tab_wv_" + the tab id with every character other than an ASCII letter, digit or "-"
// turned into one "_" (one per character, however many bytes it takes in UTF-8).
[[nodiscard]] std::string tab_webview_label(std::string_view tab_id);

// Remembers which tab web views exist and the cleaned address each was last sent to.
// Every member takes the lock for its own map work only.
class TabRegistry {
 public:
  using Map = std::map<std::string, std::string, std::less<>>;  // label -> cleaned URL

  [[nodiscard]] std::size_t size() const {
    std::lock_guard lock(mu_);
    return urls_.size();
  }
  [[nodiscard]] std::optional<std::string> url_of(std::string_view label) const;

  // Stores `url` under `label` unless it is already stored there, character for character.
  // True when the entry was added or changed.
  bool store_if_changed(std::string_view label, std::string_view url);
  void erase(std::string_view label);
  // The page's own id of the tab shown by `label` (the last one sent with it).
  void note_tab_id(std::string_view label, std::string_view tab_id);
  [[nodiscard]] std::optional<std::string> tab_id_of(std::string_view label) const;
  // The tab's page moved by itself to `url`: that is now the address the tab shows, so a later
  // placement with it moves the view without loading it again. Only registered labels follow.
  void follow_page(std::string_view label, std::string_view url);
  // Notes that `label`'s stored URL is what `address` cleans to, stripping `stripped` parameters,
  // under the guard's verdict epoch `epoch`.
  void remember_source(std::string_view label, std::string_view address, std::size_t stripped, std::uint64_t epoch = 0);
  // When `label` was last sent `address` in verdict epoch `epoch` and still stores its cleaned
  // URL: that URL and the stripped count, with `f(map)` run under the same hold of the lock.
  // Otherwise nullopt.
  template <typename F>
  std::optional<std::pair<std::string, std::size_t>> reuse_source(std::string_view label, std::string_view address,
                                                                  std::uint64_t epoch, F&& f) const {
    std::lock_guard lock(mu_);
    auto source = sources_.find(label);
    if (source == sources_.end() || source->second.address != address || source->second.epoch != epoch) {
      return std::nullopt;
    }
    auto url = urls_.find(label);
    if (url == urls_.end()) return std::nullopt;
    f(std::as_const(urls_));
    return std::pair{url->second, source->second.stripped};
  }
  // Calls `f(label)` for every entry, in label order, with the lock held. `f` must not wait
  // for another thread nor call back into the registry.
  template <typename F>
  void for_each_locked(F&& f) const {
    std::lock_guard lock(mu_);
    for (const auto& entry : urls_) f(entry.first);
  }
  // Runs `f(map)` with the lock held; the same rules as for_each_locked.
  template <typename F>
  decltype(auto) read_locked(F&& f) const {
    std::lock_guard lock(mu_);
    return f(std::as_const(urls_));
  }
  // Like for_each_locked, then empties the map, all under one hold of the lock.
  template <typename F>
  void drain_locked(F&& f) {
    std::lock_guard lock(mu_);
    for (const auto& entry : urls_) f(entry.first);
    urls_.clear();
    sources_.clear();
    tab_ids_.clear();
  }

 private:
  struct Source {
    std::string address;  // as the page sent it
    std::size_t stripped = 0;
    std::uint64_t epoch = 0;  // the guard's verdict epoch when it was checked
  };
  mutable std::mutex mu_;
  Map urls_;
  std::map<std::string, Source, std::less<>> sources_;       // label -> what its URL came from
  std::map<std::string, std::string, std::less<>> tab_ids_;  // label -> the page's tab id
};

// What a tab placement needs from the rest of the browser.
struct TabServices {
  // The shield check: the cleaned address to load, or the refusal text. Counts on every call
  // and reports in `stripped` how many tracking parameters it counted.
  std::function<Result<std::string>(std::string_view address, std::size_t& stripped)> guard;
  // Optional: counts `stripped` parameters again without a check. With it, an address that a
  // tab was already sent to is not checked again: the check depends on the address alone, so
  // its verdict is known and only its counting is repeated.
  std::function<void(std::size_t stripped)> recount;
  // The extension scripts for an address; empty when none applies.
  std::function<std::string(std::string_view url)> scripts_for_url;
  // The initialization script of a new tab web view carrying `bundle`.
  std::function<std::string(std::string_view bundle)> init_script;
  // Optional: the guard for a navigation a tab's page starts by itself, told the address the
  // tab shows (`from_page`). Without it `guard` is used.
  std::function<Result<std::string>(std::string_view address, std::string_view from_page, std::size_t& stripped)>
      page_guard;
  // Optional: true when the address loads with the shield off (the user's exception for its
  // site): no extension bundle is sent to it.
  std::function<bool(std::string_view url)> shield_off;
  // Optional: grows whenever the guard's verdict on an address may change (the user's
  // exceptions changed); a remembered verdict is reused within one epoch only.
  std::function<std::uint64_t()> verdict_epoch;
  // Optional: the site (registrable domain) of an address, sent with the tab's state.
  std::function<std::optional<std::string>(std::string_view url)> site_of;
  // Optional: the guard's verdict on an address, as `guard` gives it, without counting.
  std::function<Result<std::string>(std::string_view address)> preview;
};

inline constexpr std::string_view kMainWindowNotFound = "Main window not found";
inline constexpr std::string_view kMountFailedPrefix = "Failed to mount native child webview: ";
inline constexpr std::string_view kInvalidUrlPrefix = "Invalid URL: ";

// Creates, places, navigates, shows or hides the web view of one tab, and hides every other
// tab web view. Only web addresses (http, https, a host name, or about:blank) are taken:
// anything else fails with "Invalid URL: " before the guard runs or a view is touched.
// Must run off the UI thread: creating a web view waits for it.
[[nodiscard]] Result<void> sync_tab_webview(shell::Shell& shell, TabRegistry& registry, const TabServices& services,
                                            const NativeTabWebviewBounds& bounds);
void hide_all_tab_webviews(shell::Shell& shell, const TabRegistry& registry);
// Forgets the tab, clears the data of the sites only it has shown and closes its web view, if any.
void close_tab_webview(shell::Shell& shell, TabRegistry& registry, std::string_view tab_id);
void reload_tab_webview(shell::Shell& shell, std::string_view tab_id);

// The engine's own history and loading of one tab; nothing happens for a tab without a view.
enum class TabAction { Back, Forward, Stop, FindClear };
void tab_webview_action(shell::Shell& shell, std::string_view tab_id, TabAction action);
// Highlights `text` in the tab's page; the number of matches (0 without a view).
[[nodiscard]] unsigned find_in_tab_webview(shell::Shell& shell, std::string_view tab_id, std::string text,
                                           bool backwards, bool case_sensitive);
inline constexpr double kMinZoom = 0.3;
inline constexpr double kMaxZoom = 5.0;
// Sets the tab page's zoom, kept within kMinZoom..kMaxZoom (1 = 100 %); a level that is not a
// finite number is ignored.
void zoom_tab_webview(shell::Shell& shell, std::string_view tab_id, double level);

// Turns what the tab web views report into events for the browser page, and applies the
// navigation guard to every top-level navigation a tab's page starts by itself.
class TabEventRouter final : public shell::ViewObserver {
 public:
  TabEventRouter(shell::Shell& shell, TabRegistry& registry, TabServices services)
      : shell_(shell), registry_(registry), services_(std::move(services)) {}

  shell::NavigationDecision page_navigation(std::string_view label, std::string_view url) override;
  void committed(std::string_view label, std::string_view url) override;
  void state_changed(std::string_view label, const shell::ViewState& state) override;
  void load_failed(std::string_view label, std::string_view url, shell::LoadFailureKind kind,
                   std::string_view message) override;
  void view_crashed(std::string_view label, std::string_view url, std::string_view message) override;
  void tab_views_dropped() override;
  void open_request(std::string_view label, std::string_view url) override;
  void download(const shell::DownloadInfo& info) override;
  void permission_request(const shell::PermissionInfo& info) override;
  void permission_settled(std::string_view id, bool allowed) override;
  std::optional<shell::ChildWebviewSpec> launcher_tab(std::string_view address) override;

 private:
  [[nodiscard]] std::string tab_id(std::string_view label) const;
  shell::Shell& shell_;
  TabRegistry& registry_;
  TabServices services_;
};

// The view a tab gets for the guard's cleaned address `clean_url`: the address it loads and its
// initialization script (the label is left empty). Nullopt when `clean_url` does not parse.
[[nodiscard]] std::optional<shell::ChildWebviewSpec> tab_view_spec(const TabServices& services,
                                                                   const std::string& clean_url);

// An address another program hands to the browser (command line, second launch): http and
// https addresses and bare host names (with an optional port and path) are taken, as the full
// address to open; anything else is nullopt.
[[nodiscard]] std::optional<std::string> launcher_address(std::string_view text);

// Clears the browsing data of every tab web view and closes it, in label order, and empties the
// registry (one step of the session wipe).
void clear_and_close_all_tab_webviews(shell::Shell& shell, TabRegistry& registry);

struct NativeTelemetry {
  double memoryMb = 0;
  double cpuUsagePercent = 0.4;  // not measured
  std::uint64_t activeWebviews = 0;
  std::string os;
  std::string arch;
  std::string engine;

  [[nodiscard]] nlohmann::ordered_json to_json() const;
};

// Reported when the process's memory cannot be read.
inline constexpr double kFallbackMemoryMb = 18.5;

// Resident set of this process in bytes; nullopt when the system does not say.
[[nodiscard]] std::optional<std::uint64_t> resident_set_bytes();
// Bytes as MiB with one decimal, halves rounded away from zero; the fallback for nullopt.
[[nodiscard]] double memory_mb(std::optional<std::uint64_t> bytes);
// The machine architecture under the names "x86_64", "aarch64", "x86", "arm", ...
[[nodiscard]] std::string machine_arch();

[[nodiscard]] NativeTelemetry get_native_telemetry(const TabRegistry& registry);

}  // namespace tovren::tabs
