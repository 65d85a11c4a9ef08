// What the tab web views report, turned into events for the browser page, and the navigation
// guard applied to the navigations a tab's page starts by itself.
#include <nlohmann/json.hpp>

#include "tabs/tabs.hpp"
#include "url/url.hpp"

namespace tovren::tabs {
namespace {

using Json = nlohmann::ordered_json;

// Compact one-line dump with ensure_ascii set. Invalid UTF-8 is replaced rather than thrown on.
std::string text_of(const Json& j) { return j.dump(-1, ' ', true, Json::error_handler_t::replace); }

bool is_web_scheme(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

std::string_view kind_name(shell::LoadFailureKind kind) {
  switch (kind) {
    case shell::LoadFailureKind::Network:
      return "network";
    case shell::LoadFailureKind::Tls:
      return "tls";
    case shell::LoadFailureKind::Http:
      return "http";
    case shell::LoadFailureKind::Blocked:
      return "blocked";
    case shell::LoadFailureKind::Crashed:
      return "crashed";
  }
  // Reached only for a value outside the listed enumerators, which is then reported as a network
  // failure.
  return "network";
}

std::string_view state_name(shell::DownloadInfo::State state) {
  switch (state) {
    case shell::DownloadInfo::State::Running:
      return "running";
    case shell::DownloadInfo::State::Finished:
      return "finished";
    case shell::DownloadInfo::State::Failed:
      return "failed";
    case shell::DownloadInfo::State::Cancelled:
      return "cancelled";
  }
  // Likewise, a value outside the listed states is reported as running.
  return "running";
}

// The characters a bare host name may contain in launcher_address. Underscores, spaces and
// non-ASCII bytes end the host.
bool host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

std::string TabEventRouter::tab_id(std::string_view label) const {
  // The id the page last sent with this label wins. Otherwise the prefix is stripped, which gives
  // back the page's id only when tab_webview_label changed none of its characters.
  if (auto id = registry_.tab_id_of(label)) return *id;
  constexpr std::string_view kPrefix = "tab_wv_";
  return std::string(label.starts_with(kPrefix) ? label.substr(kPrefix.size()) : label);
}

shell::NavigationDecision TabEventRouter::page_navigation(std::string_view label, std::string_view address) {
  using Action = shell::NavigationDecision::Action;
  auto parsed = url::parse(address);
  // Only web pages load into a tab's top-level frame: no file:, data:, javascript:, tovren:, ...
  if (!parsed || !is_web_scheme(parsed->scheme())) return {Action::Refuse, {}};
  std::size_t stripped = 0;
  // page_guard, when given, is also told the address the registry holds for the tab, or an empty
  // string for an unregistered label.
  auto clean = services_.page_guard
                   ? services_.page_guard(parsed->href(), registry_.url_of(label).value_or(""), stripped)
                   : services_.guard(parsed->href(), stripped);
  if (!clean) {
    // The refusal reaches the browser page as a blocked load carrying the guard's text.
    load_failed(label, address, shell::LoadFailureKind::Blocked, clean.error());
    return {Action::Refuse, {}};
  }
  // A non-zero stripped count makes the engine load the cleaned address in place of the one the
  // page asked for. With none, the navigation goes ahead as requested.
  if (stripped > 0) return {Action::LoadInstead, std::move(clean).value()};
  return {Action::Allow, {}};
}

// follow_page ignores labels that are not registered, so a view the registry forgot does not come
// back here.
void TabEventRouter::committed(std::string_view label, std::string_view url) { registry_.follow_page(label, url); }

void TabEventRouter::state_changed(std::string_view label, const shell::ViewState& state) {
  Json j;
  j["tabId"] = tab_id(label);
  j["url"] = state.url;
  j["title"] = state.title;
  j["isLoading"] = state.is_loading;
  j["progress"] = state.progress;
  j["canGoBack"] = state.can_go_back;
  j["canGoForward"] = state.can_go_forward;
  // The site key is present only when site_of is given. A null then means no site was found for
  // the address.
  if (services_.site_of) {
    auto site = services_.site_of(state.url);
    j["site"] = site ? Json(*site) : Json(nullptr);
  }
  shell_.emit_event("tab_state", text_of(j));
}

void TabEventRouter::load_failed(std::string_view label, std::string_view url, shell::LoadFailureKind kind,
                                 std::string_view message) {
  Json j;
  j["tabId"] = tab_id(label);
  j["url"] = url;
  j["kind"] = kind_name(kind);
  j["message"] = message;
  shell_.emit_event("tab_load_failed", text_of(j));
}

// The view is gone: the tab forgets it, so that placing the tab again creates a new one. The
// tab's id is read before the entry that carries it goes.
void TabEventRouter::view_crashed(std::string_view label, std::string_view url, std::string_view message) {
  Json j;
  j["tabId"] = tab_id(label);
  j["url"] = url;
  j["kind"] = kind_name(shell::LoadFailureKind::Crashed);
  j["message"] = message;
  registry_.erase(label);
  shell_.emit_event("tab_load_failed", text_of(j));
}

// The browser page starts again from nothing: no tab keeps a view, none is counted.
void TabEventRouter::tab_views_dropped() {
  // The callback does nothing, so no view is closed or hidden here. Only the registry's URLs,
  // sources and tab ids are cleared.
  registry_.drain_locked([](const std::string&) {});
}

// The requesting view is not used. Only web addresses are passed on, as the parser's href, and
// anything else is dropped without an event.
void TabEventRouter::open_request(std::string_view, std::string_view address) {
  auto parsed = url::parse(address);
  if (!parsed || !is_web_scheme(parsed->scheme())) return;
  Json j;
  j["url"] = parsed->href();
  j["source"] = "page";
  shell_.emit_event("open_request", text_of(j));
}

std::optional<shell::ChildWebviewSpec> TabEventRouter::launcher_tab(std::string_view address) {
  // Without preview, no view is prepared for a handed-over address.
  if (!services_.preview) return std::nullopt;
  // Handed-over addresses are whole web addresses (see launcher_address).
  auto given = url::parse(address);
  if (!given || !is_web_scheme(given->scheme())) return std::nullopt;
  // preview applies the guard without counting. A refusal gives nullopt, so no view is prepared.
  auto clean = services_.preview(address);
  if (!clean) return std::nullopt;
  // The cleaned address must itself parse and still be http or https before a view spec is built
  // from it.
  auto parsed = url::parse(*clean);
  if (!parsed || !is_web_scheme(parsed->scheme())) return std::nullopt;
  return tab_view_spec(services_, *clean);
}

void TabEventRouter::download(const shell::DownloadInfo& info) {
  Json j;
  j["id"] = info.id;
  // Downloads started by the main window carry an empty tabId.
  j["tabId"] = info.label == shell::kMainLabel ? std::string() : tab_id(info.label);
  j["url"] = info.url;
  j["fileName"] = info.file_name;
  j["path"] = info.path;
  j["receivedBytes"] = info.received_bytes;
  j["totalBytes"] = info.total_bytes;
  j["state"] = state_name(info.state);
  shell_.emit_event("download", text_of(j));
}

void TabEventRouter::permission_request(const shell::PermissionInfo& info) {
  Json j;
  j["id"] = info.id;
  j["tabId"] = tab_id(info.label);
  j["origin"] = info.origin;
  j["kind"] = info.kind;
  shell_.emit_event("permission_request", text_of(j));
}

void TabEventRouter::permission_settled(std::string_view id, bool allowed) {
  Json j;
  j["id"] = id;
  j["allowed"] = allowed;
  shell_.emit_event("permission_settled", text_of(j));
}

std::optional<std::string> launcher_address(std::string_view text) {
  // ASCII case-insensitive prefix test. The prefixes passed in must be lower-case.
  auto lower_starts = [&](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
      char c = text[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  std::string candidate;
  if (lower_starts("http://") || lower_starts("https://")) {
    candidate = std::string(text);
  } else {
    // A bare host name: labels of letters, digits and hyphens, an optional port, then a path,
    // query or fragment.
    std::size_t i = 0;
    while (i < text.size() && host_char(text[i])) ++i;
    const std::string_view host = text.substr(0, i);
    // Refuses "", ".example.com", "-x.com" and "a..b". A trailing dot or hyphen passes here and is
    // left to the URL parser.
    if (host.empty() || host.front() == '.' || host.front() == '-' || host.find("..") != std::string_view::npos) {
      return std::nullopt;
    }
    if (i < text.size() && text[i] == ':') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      // A colon needs at least one digit after it, so "host:" and "host:x" are refused.
      if (j == i + 1) return std::nullopt;
      i = j;
    }
    // After the host and port, only '/', '?' or '#' may follow. "example.com foo" stops at the
    // space and is refused.
    if (i < text.size() && text[i] != '/' && text[i] != '?' && text[i] != '#') return std::nullopt;
    candidate = "https://" + std::string(text);
  }
  auto parsed = url::parse(candidate);
  // An address whose parse has no host name is refused even when it parses.
  if (!parsed || !is_web_scheme(parsed->scheme()) || parsed->hostname().empty()) return std::nullopt;
  return std::move(*parsed).take_href();
}

}  // namespace tovren::tabs
