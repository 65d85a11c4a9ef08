/*
 * Decides whether a site's data record leaves with a closed tab by matching record names against
 * host sets. Matching ignores ASCII case, and a domain matches its sub-domains in either
 * direction. record_goes_with_tab combines two such checks: the hosts the tab showed and the hosts
 * still in use.
 */
#include "shell/site_data.hpp"

namespace tovren::shell {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal length is checked first, so characters are only compared pairwise after it.
bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// `name` is `domain` or one of its sub-domains ("a.example.com" under "example.com").
bool within(std::string_view name, std::string_view domain) {
  if (domain.empty()) return false;
  if (same(name, domain)) return true;
  // For "a.example.com" under "example.com": 13 > 11, name[1] is '.', and the last 11 characters
  // match. "badexample.com" fails because name[2] is 'd'.
  return name.size() > domain.size() && name[name.size() - domain.size() - 1] == '.' &&
         same(name.substr(name.size() - domain.size()), domain);
}

}  // namespace

bool record_belongs_to(std::string_view record, const std::set<std::string>& hosts) {
  // Cookies may be kept under a leading dot (".example.com").
  if (record.starts_with('.')) record.remove_prefix(1);
  if (record.empty()) return false;
  for (const auto& host : hosts) {
    if (within(host, record) || within(record, host)) return true;
  }
  return false;
}

bool record_goes_with_tab(std::string_view record, const std::set<std::string>& shown,
                          const std::set<std::string>& in_use) {
  return record_belongs_to(record, shown) && !record_belongs_to(record, in_use);
}

}  // namespace tovren::shell
