// The tracker check every tab address goes through, and the shield's status record.
#include <algorithm>
#include <cstring>
#include <string>

#include "network_shield/network_shield.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::network_shield {
namespace {

bool is_tracking_param(std::string_view decoded_name) {
  // Fold once into a short buffer; every parameter name is at most 12 ASCII characters.
  char folded[12];
  std::size_t n = 0;
  for (std::size_t i = 0; i < decoded_name.size(); ++i) {
    if (n == sizeof folded) return false;
    const auto c = static_cast<unsigned char>(decoded_name[i]);
    if (c < 0x80) {
      folded[n++] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    } else if (decoded_name.compare(i, 3, "\xE2\x84\xAA") == 0) {  // KELVIN SIGN lower-cases to "k"
      folded[n++] = 'k';
      i += 2;
    } else {
      return false;  // no other non-ASCII character lower-cases into ASCII
    }
  }
  const std::string_view name(folded, n);
  for (std::string_view p : TRACKING_PARAMS) {
    if (p == name) return true;
  }
  return false;
}

// Characters that decoding leaves alone and the form serializer writes back unchanged.
bool form_safe(std::string_view raw) {
  for (char c : raw) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
                      c == '-' || c == '.' || c == '_';
    if (!safe) return false;
  }
  return true;
}

bool needs_decoding(std::string_view raw) {
  for (char c : raw) {
    if (c == '%' || c == '+') return true;
  }
  return false;
}

// A pair name as the form parser decodes it. Parsed queries are ASCII, so a name without "%"
// or "+" decodes to itself.
std::string decode_name(std::string_view raw) {
  if (!needs_decoding(raw)) return std::string(raw);
  return std::move(url::form_urlencoded_parse(raw).front().first);
}

struct RawPair {
  std::string_view whole;  // "name=value" or "name"
  std::string_view name;
  std::string_view value;
};

// Calls `f` with each non-empty "&"-separated pair of a raw query, in order.
template <typename F>
void for_each_pair(std::string_view query, F&& f) {
  std::size_t i = 0;
  while (i <= query.size()) {
    std::size_t end = i;
    std::size_t eq = std::string_view::npos;
    while (end < query.size() && query[end] != '&') {
      if (query[end] == '=' && eq == std::string_view::npos) eq = end;
      ++end;
    }
    if (end > i) {
      RawPair p;
      p.whole = query.substr(i, end - i);
      p.name = eq == std::string_view::npos ? p.whole : query.substr(i, eq - i);
      p.value = eq == std::string_view::npos ? std::string_view{} : query.substr(eq + 1, end - eq - 1);
      if (!f(p)) return;
    }
    i = end + 1;
  }
}

bool is_tracking_name(std::string_view raw_name) {
  if (!needs_decoding(raw_name)) return is_tracking_param(raw_name);
  std::string spaced(raw_name);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return is_tracking_param(url::percent_decode(spaced));
}

// Where the first pair whose name decodes to a tracking parameter starts, or npos. Most
// queries hold none, so this runs before anything is decoded or copied.
std::size_t first_tracking_pair(std::string_view query) {
  std::size_t found = std::string_view::npos;
  for_each_pair(query, [&](const RawPair& p) {
    if (is_tracking_name(p.name)) found = static_cast<std::size_t>(p.whole.data() - query.data());
    return found == std::string_view::npos;
  });
  return found;
}

// Appends a kept pair as the form serializer writes it: name "=" value, each decoded and
// re-encoded. Pairs made only of characters that survive both steps unchanged are copied.
void append_kept_pair(std::string& out, const RawPair& p) {
  if (form_safe(p.name) && form_safe(p.value)) {
    out += p.name;
    out += '=';
    out += p.value;
    return;
  }
  const url::FormPairs decoded = url::form_urlencoded_parse(p.whole);
  out += url::form_urlencoded_byte_serialize(decoded.front().first);
  out += '=';
  out += url::form_urlencoded_byte_serialize(decoded.front().second);
}

// An open-addressed set of 64-bit keys (0 is never a key: keys are made of printable bytes).
struct TailSet {
  static constexpr std::size_t kSlots = 256;  // a power of two, over three times the entries
  std::array<std::uint64_t, kSlots> slot{};

  static std::size_t home(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
  }
  void insert(std::uint64_t key) {
    std::size_t i = home(key);
    while (slot[i] != 0 && slot[i] != key) i = (i + 1) & (kSlots - 1);
    slot[i] = key;
  }
  bool contains(std::uint64_t key) const {
    for (std::size_t i = home(key);; i = (i + 1) & (kSlots - 1)) {
      if (slot[i] == key) return true;
      if (slot[i] == 0) return false;
    }
  }
};

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// Every entry's last eight bytes as an integer; the 7-character entries give their seven bytes
// shifted down, which is what a host's last eight bytes shifted by one byte look like when it
// ends the same way. A host whose tail is in neither form ends like no entry, which rules out
// nearly every address with two set probes before the ordered scan.
struct EntryTails {
  TailSet tails;
  std::array<std::uint64_t, TRACKER_HOSTS.size()> key{};   // per entry, in list order
  std::array<std::uint64_t, TRACKER_HOSTS.size()> mask{};  // which of the host's last 8 bytes count
};

const EntryTails kEntryTails = [] {
  EntryTails t;
  for (std::size_t n = 0; n < TRACKER_HOSTS.size(); ++n) {
    const std::string_view e = TRACKER_HOSTS[n];
    const std::size_t width = std::min<std::size_t>(8, e.size());
    char bytes[8] = {};
    unsigned char ones[8] = {};
    std::memcpy(bytes + 8 - width, e.data() + e.size() - width, width);
    std::memset(ones + 8 - width, 0xFF, width);
    t.key[n] = load8(bytes);
    std::memcpy(&t.mask[n], ones, 8);
    t.tails.insert(width == 8 ? t.key[n] : t.key[n] >> 8);
  }
  return t;
}();

bool ends_at_label(std::string_view host, std::string_view entry) {
  if (host.size() == entry.size()) return host == entry;
  return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

// The first entry the host equals or is a subdomain of (label boundary only), in list order.
std::optional<std::string_view> match_tracker(std::string_view host) {
  if (host.size() < 8) {  // too short for the integer test; a 7-character entry may still fit
    for (std::string_view entry : TRACKER_HOSTS) {
      if (ends_at_label(host, entry)) return entry;
    }
    return std::nullopt;
  }
  const std::uint64_t word = load8(host.data() + host.size() - 8);
  const EntryTails& t = kEntryTails;
  if (!t.tails.contains(word) && !t.tails.contains(word >> 8)) return std::nullopt;
  for (std::size_t i = 0; i < TRACKER_HOSTS.size(); ++i) {
    if ((word & t.mask[i]) == t.key[i] && ends_at_label(host, TRACKER_HOSTS[i])) return TRACKER_HOSTS[i];
  }
  return std::nullopt;
}

}  // namespace

ShieldVerdict check_url(std::string_view address, NetworkShieldTelemetry& telemetry) {
  // 1. Addresses without an explicit http(s) scheme (compared case-sensitively) are trimmed
  //    and read as https.
  std::string with_scheme;
  std::string_view candidate = address;
  if (!address.starts_with("http://") && !address.starts_with("https://")) {
    with_scheme = "https://";
    with_scheme += tovren::text::trim_unicode_space(address);
    candidate = with_scheme;
  }

  // 2. What does not parse is handed back untouched and counts nothing.
  auto parsed = url::parse(candidate);
  if (!parsed) return ShieldVerdict{std::string(address), {}, std::nullopt, false};
  const url::Url& u = *parsed;

  ShieldVerdict verdict;

  // 3.-4. An http(s) URL's host serializes as a lower-cased ASCII domain (the host parser
  //       lower-cases and applies IDNA), an IPv4 address or a bracketed IPv6 address in lower-case
  //       hex, so it is already in the case the entries are written in. A trailing-dot host or
  //       an IP address never equals an entry.
  const std::string_view host = u.hostname();
  if (auto entry = match_tracker(host)) {
    verdict.matched_rule = std::string(*entry);
    telemetry.trackers_blocked.fetch_add(1, std::memory_order_relaxed);
  }
  verdict.is_blocked = verdict.matched_rule.has_value();

  // 5.-6. Strip tracking pairs; the query is only rewritten when something was dropped.
  const auto query = u.query();
  const std::size_t first = query ? first_tracking_pair(*query) : std::string_view::npos;
  if (first != std::string_view::npos) {
    const std::string& href = u.href();
    const auto query_mark = static_cast<std::size_t>(query->data() - href.data()) - 1;  // the "?"
    std::string clean;
    clean.reserve(href.size());
    clean.append(href, 0, query_mark);
    std::size_t kept = 0;
    auto keep = [&](const RawPair& p) {
      clean += kept++ == 0 ? '?' : '&';
      append_kept_pair(clean, p);
      return true;
    };
    for_each_pair(query->substr(0, first), keep);
    for_each_pair(query->substr(first), [&](const RawPair& p) {
      if (!is_tracking_name(p.name)) return keep(p);
      verdict.removed_params.push_back(decode_name(p.name));
      return true;
    });
    telemetry.params_stripped.fetch_add(verdict.removed_params.size(), std::memory_order_relaxed);
    // With no pair left the query goes entirely; the fragment stays either way. The serialized
    // pairs hold only characters the query setter leaves alone, so this is the serialization
    // the URL would have after setting its query.
    if (auto fragment = u.fragment()) {
      clean += '#';
      clean += *fragment;
    }
    verdict.clean_url = std::move(clean);
  } else {
    verdict.clean_url = std::move(parsed.value()).take_href();  // `u` is not used past here
  }
  return verdict;
}

Json to_json(const ShieldVerdict& verdict) {
  Json j;
  j["cleanUrl"] = verdict.clean_url;
  j["isBlocked"] = verdict.is_blocked;
  j["matchedRule"] = verdict.matched_rule ? Json(*verdict.matched_rule) : Json(nullptr);
  j["removedParams"] = verdict.removed_params;
  return j;
}

Json status_json(const NetworkShieldTelemetry& telemetry) {
  Json j;
  j["trackersBlocked"] = telemetry.trackers_blocked.load(std::memory_order_relaxed);
  j["paramsStripped"] = telemetry.params_stripped.load(std::memory_order_relaxed);
  j["dohQueries"] = telemetry.doh_queries.load(std::memory_order_relaxed);
  j["activeFilterRules"] = kActiveFilterRules;
  j["engine"] = std::string(kEngineBanner);
  return j;
}

}  // namespace tovren::network_shield
