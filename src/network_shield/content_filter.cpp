// The engine's content filter for tab web views, in WebKit's content-blocker rule format.
#include <nlohmann/json.hpp>

#include "network_shield/network_shield.hpp"

namespace tovren::network_shield {
namespace {

std::string regex_escaped(std::string_view text) {
  std::string escaped;
  for (char c : text) {
    if (c == '.' || c == '*' || c == '+' || c == '?' || c == '(' || c == ')' || c == '[' || c == ']' || c == '\\' ||
        c == '^' || c == '$' || c == '|' || c == '{' || c == '}') {
      escaped += '\\';
    }
    escaped += c;
  }
  return escaped;
}

// Any http(s)-like address whose host is `host` or one of its sub-domains.
std::string host_pattern(std::string_view host) {
  return "^[a-z][a-z0-9+.-]*://([^/:]*\\.)?" + regex_escaped(host) + "[:/]";
}

}  // namespace

std::string content_filter_rules(const std::vector<std::string>& hosts,
                                 const std::vector<std::string>& excepted_sites) {
  nlohmann::json rules = nlohmann::json::array();
  for (const auto& host : hosts) {
    rules.push_back({{"trigger", {{"url-filter", host_pattern(host)}}}, {"action", {{"type", "block"}}}});
  }
  // Rules apply in order: these come last, so in a page whose top-level address is on an
  // excepted site they lift every block above, for the page and all its frames.
  for (const auto& site : excepted_sites) {
    rules.push_back({{"trigger", {{"url-filter", ".*"}, {"if-top-url", {host_pattern(site)}}}},
                     {"action", {{"type", "ignore-previous-rules"}}}});
  }
  return rules.dump();
}

}  // namespace tovren::network_shield
