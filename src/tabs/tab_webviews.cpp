// Placement, hiding, reloading and closing of the per-tab child web views.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "tabs/tabs.hpp"
#include "url/url.hpp"

namespace tovren::tabs {
namespace {

bool shield_off(const TabServices& services, std::string_view url) {
  return services.shield_off && services.shield_off(url);
}

bool keeps_in_label(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Hides every registered tab web view except `keep`; the caller holds the registry lock.
void hide_others_locked(shell::Shell& shell, const TabRegistry::Map& urls, std::string_view keep) {
  for (const auto& entry : urls) {
    const std::string& label = entry.first;
    if (label != keep && shell.webview_exists(label)) shell.request(label, shell::req::Hide{});
  }
}

// The scheme an address names, lower-cased; empty for a host name with an optional port
// ("example.com", "localhost:8080/x"), which is loaded over https.
std::string explicit_scheme(std::string_view address) {
  std::size_t i = 0;
  while (i < address.size() && (address[i] == ' ' || address[i] == '\t' || address[i] == '\n')) ++i;
  const std::size_t start = i;
  if (i >= address.size() || !std::isalpha(static_cast<unsigned char>(address[i]))) return {};
  while (i < address.size() && (std::isalnum(static_cast<unsigned char>(address[i])) || address[i] == '+' ||
                                address[i] == '-' || address[i] == '.')) {
    ++i;
  }
  if (i >= address.size() || address[i] != ':') return {};
  // "host:8080" is a port, not a scheme.
  std::size_t j = i + 1;
  while (j < address.size() && std::isdigit(static_cast<unsigned char>(address[j]))) ++j;
  if (j > i + 1 && (j == address.size() || address[j] == '/' || address[j] == '?' || address[j] == '#')) return {};
  std::string scheme(address.substr(start, i - start));
  for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

std::string tab_webview_label(std::string_view tab_id) {
  std::string label = "tab_wv_";
  label.reserve(label.size() + tab_id.size());
  for (std::size_t i = 0; i < tab_id.size();) {
    const auto c = static_cast<unsigned char>(tab_id[i]);
    if (keeps_in_label(c)) {
      label += static_cast<char>(c);
      ++i;
      continue;
    }
    label += '_';
    // One underscore per character: skip the continuation bytes of a UTF-8 sequence.
    // A stray continuation byte or a cut sequence counts as one character per byte.
    std::size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
    if (c >= 0xF5) len = 1;
    std::size_t j = 1;
    while (j < len && i + j < tab_id.size() && (static_cast<unsigned char>(tab_id[i + j]) & 0xC0) == 0x80) ++j;
    i += j;
  }
  return label;
}

std::optional<std::string> TabRegistry::url_of(std::string_view label) const {
  std::lock_guard lock(mu_);
  auto it = urls_.find(label);
  if (it == urls_.end()) return std::nullopt;
  return it->second;
}

bool TabRegistry::store_if_changed(std::string_view label, std::string_view url) {
  std::lock_guard lock(mu_);
  auto it = urls_.find(label);
  if (it == urls_.end()) {
    urls_.emplace(std::string(label), std::string(url));
    return true;
  }
  if (it->second == url) return false;
  it->second.assign(url);
  return true;
}

void TabRegistry::erase(std::string_view label) {
  std::lock_guard lock(mu_);
  auto it = urls_.find(label);
  if (it != urls_.end()) urls_.erase(it);
  auto source = sources_.find(label);
  if (source != sources_.end()) sources_.erase(source);
  auto id = tab_ids_.find(label);
  if (id != tab_ids_.end()) tab_ids_.erase(id);
}

void TabRegistry::note_tab_id(std::string_view label, std::string_view tab_id) {
  std::lock_guard lock(mu_);
  auto it = tab_ids_.find(label);
  if (it == tab_ids_.end()) {
    tab_ids_.emplace(std::string(label), std::string(tab_id));
  } else if (it->second != tab_id) {
    it->second.assign(tab_id);
  }
}

std::optional<std::string> TabRegistry::tab_id_of(std::string_view label) const {
  std::lock_guard lock(mu_);
  auto it = tab_ids_.find(label);
  if (it == tab_ids_.end()) return std::nullopt;
  return it->second;
}

void TabRegistry::follow_page(std::string_view label, std::string_view url) {
  std::lock_guard lock(mu_);
  auto it = urls_.find(label);
  if (it == urls_.end() || it->second == url) return;
  it->second.assign(url);
  // The address the page last sent no longer names what the tab shows.
  auto source = sources_.find(label);
  if (source != sources_.end()) sources_.erase(source);
}

void TabRegistry::remember_source(std::string_view label, std::string_view address, std::size_t stripped,
                                  std::uint64_t epoch) {
  std::lock_guard lock(mu_);
  auto it = sources_.find(label);
  if (it == sources_.end()) {
    sources_.emplace(std::string(label), Source{std::string(address), stripped, epoch});
  } else {
    it->second.address.assign(address);
    it->second.stripped = stripped;
    it->second.epoch = epoch;
  }
}

Result<void> sync_tab_webview(shell::Shell& shell, TabRegistry& registry, const TabServices& services,
                              const NativeTabWebviewBounds& bounds) {
  // Only web pages load into a tab: no scripts, documents of their own, files, or the
  // browser's own pages, however the guard would read them.
  if (const std::string scheme = explicit_scheme(bounds.url);
      !scheme.empty() && scheme != "http" && scheme != "https" && bounds.url != "about:blank") {
    return Error{std::string(kInvalidUrlPrefix) + "only web addresses open in a tab (`" + scheme + ":`)"};
  }
  const std::string label = tab_webview_label(bounds.tabId);
  registry.note_tab_id(label, bounds.tabId);

  // The guard runs on every call, so a blocked host or a stripped parameter is counted
  // again each time the page re-sends the same address. The page re-sends the address a tab
  // already shows on every scroll and resize: then the verdict is known (it depends on the
  // address alone, and only allowed addresses are stored), so only its counting is repeated,
  // and the other tabs are hidden under the same hold of the lock.
  std::string clean_url;
  std::optional<std::size_t> stripped_now;  // set when the guard ran on this call
  bool unchanged = false;
  std::optional<std::pair<std::string, std::size_t>> reused;
  // Read before the guard runs: a change of exceptions during this call leaves an older epoch.
  const std::uint64_t epoch = services.verdict_epoch ? services.verdict_epoch() : 0;
  if (services.recount) {
    reused = registry.reuse_source(label, bounds.url, epoch,
                                   [&](const TabRegistry::Map& urls) { hide_others_locked(shell, urls, label); });
  }
  if (reused) {
    services.recount(reused->second);
    clean_url = std::move(reused->first);
    unchanged = true;
  } else {
    std::size_t stripped = 0;
    auto clean = services.guard(bounds.url, stripped);
    if (!clean) return Error{clean.error()};
    clean_url = std::move(clean).value();
    stripped_now = stripped;
  }
  // Only addresses that parsed are ever stored, and parsing is deterministic: the address a
  // tab already shows need not be parsed again.
  std::optional<Result<url::Url>> parsed;
  auto parse = [&]() -> const Result<url::Url>& {
    if (!parsed) parsed.emplace(url::parse(clean_url));
    return *parsed;
  };
  if (!unchanged) {
    unchanged = registry.read_locked([&](const TabRegistry::Map& urls) {
      auto it = urls.find(label);
      if (it == urls.end() || it->second != clean_url) return false;
      hide_others_locked(shell, urls, label);
      return true;
    });
  }
  if (!unchanged) {
    if (!parse()) return Error{std::string(kInvalidUrlPrefix) + parse().error()};
    registry.read_locked([&](const TabRegistry::Map& urls) { hide_others_locked(shell, urls, label); });
  }
  auto remember = [&] {
    if (stripped_now) registry.remember_source(label, bounds.url, *stripped_now, epoch);
  };

  if (shell.webview_exists(label)) {
    shell.request(label, shell::req::Move{bounds.x, bounds.y});
    shell.request(label, shell::req::Resize{bounds.width, bounds.height});
    const bool changed = registry.store_if_changed(label, clean_url);
    remember();
    if (changed) {
      shell.request(label, shell::req::Navigate{parse()->href()});
      // Posted after the navigation, so it runs in the new document's context.
      std::string bundle = shield_off(services, clean_url) ? std::string() : services.scripts_for_url(clean_url);
      if (!bundle.empty()) shell.request(label, shell::req::Evaluate{std::move(bundle)});
    }
    if (bounds.visible) {
      shell.request(label, shell::req::Show{});
    } else {
      shell.request(label, shell::req::Hide{});
    }
    return {};
  }

  // A hidden tab without a web view stays without one.
  if (!bounds.visible) return {};
  if (!shell.window_exists(shell::kMainLabel)) return Error{std::string(kMainWindowNotFound)};

  // The same view settings as a view made ahead of time for an address handed over by another program,
  // which the shell then takes as it stands.
  auto settings = tab_view_spec(services, clean_url);
  if (!settings) return Error{std::string(kInvalidUrlPrefix) + parse().error()};
  shell::ChildWebviewSpec wanted = std::move(*settings);
  wanted.label = label;
  wanted.rect = {bounds.x, bounds.y, bounds.width, bounds.height};
  // Waits for the UI thread; the registry is not locked here.
  auto created = shell.add_child_webview(shell::kMainLabel, std::move(wanted));
  if (!created) return Error{std::string(kMountFailedPrefix) + created.error()};

  (void)registry.store_if_changed(label, clean_url);
  remember();
  shell.request(label, shell::req::Show{});
  return {};
}

std::optional<shell::ChildWebviewSpec> tab_view_spec(const TabServices& services, const std::string& clean_url) {
  auto parsed = url::parse(clean_url);
  if (!parsed) return std::nullopt;
  shell::ChildWebviewSpec view;
  view.url = parsed->href();
  view.init_script = services.init_script(services.scripts_for_url(clean_url));
  return view;
}

void hide_all_tab_webviews(shell::Shell& shell, const TabRegistry& registry) {
  registry.for_each_locked([&](const std::string& label) {
    if (shell.webview_exists(label)) shell.request(label, shell::req::Hide{});
  });
}

void close_tab_webview(shell::Shell& shell, TabRegistry& registry, std::string_view tab_id) {
  const std::string label = tab_webview_label(tab_id);
  registry.erase(label);
  if (!shell.webview_exists(label)) return;
  // All web views share one profile: only the sites no other tab has shown go with it, so the
  // other tabs keep their logins and the browser's own pages keep their stored settings.
  shell.request(label, shell::req::ClearSiteData{});
  shell.request(label, shell::req::Close{});
}

void reload_tab_webview(shell::Shell& shell, std::string_view tab_id) {
  const std::string label = tab_webview_label(tab_id);
  if (shell.webview_exists(label)) shell.request(label, shell::req::Reload{});
}

void tab_webview_action(shell::Shell& shell, std::string_view tab_id, TabAction action) {
  const std::string label = tab_webview_label(tab_id);
  if (!shell.webview_exists(label)) return;
  switch (action) {
    case TabAction::Back:
      shell.request(label, shell::req::GoBack{});
      break;
    case TabAction::Forward:
      shell.request(label, shell::req::GoForward{});
      break;
    case TabAction::Stop:
      shell.request(label, shell::req::Stop{});
      break;
    case TabAction::FindClear:
      shell.request(label, shell::req::FindClear{});
      break;
  }
}

unsigned find_in_tab_webview(shell::Shell& shell, std::string_view tab_id, std::string text, bool backwards,
                             bool case_sensitive) {
  const std::string label = tab_webview_label(tab_id);
  if (!shell.webview_exists(label)) return 0;
  if (text.empty()) {
    shell.request(label, shell::req::FindClear{});
    return 0;
  }
  return shell.find_in_page(label, std::move(text), backwards, case_sensitive).value_or(0);
}

void zoom_tab_webview(shell::Shell& shell, std::string_view tab_id, double level) {
  if (!std::isfinite(level)) return;
  const std::string label = tab_webview_label(tab_id);
  if (shell.webview_exists(label)) shell.request(label, shell::req::Zoom{std::clamp(level, kMinZoom, kMaxZoom)});
}

}  // namespace tovren::tabs
