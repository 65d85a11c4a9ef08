// DNS-over-HTTPS lookups through public resolvers that speak the DNS JSON API.
#include <chrono>
#include <string>

#include "net/net.hpp"
#include "network_shield/network_shield.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::network_shield {
namespace {

struct Provider {
  std::string_view service;  // endpoint name in net::ServiceEndpoints
  std::string_view label;
};

constexpr Provider kCloudflare{"doh-cloudflare", "Cloudflare 1.1.1.1 Encrypted DoH"};
constexpr Provider kMullvad{"doh-mullvad", "Mullvad Keelstone Adblock DoH"};
constexpr Provider kQuad9{"doh-quad9", "Quad9 9.9.9.9 Swiss Threat-Blocking DoH"};

// Exact keys only; everything else, "Cloudflare" and "QUAD9" included, is Cloudflare.
const Provider& provider_for(const std::optional<std::string>& key) {
  if (key && *key == "mullvad") return kMullvad;
  if (key && *key == "quad9") return kQuad9;
  return kCloudflare;
}

std::string_view strip_repeated(std::string_view s, std::string_view prefix) {
  while (s.starts_with(prefix)) s.remove_prefix(prefix.size());
  return s;
}

// A JSON integer that is not negative, taken modulo 2^32, or `fallback`.
std::uint32_t u32_or(const Json& v, std::uint32_t fallback) {
  auto n = json::non_negative_integer(v);
  return n ? static_cast<std::uint32_t>(*n) : fallback;
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

DohAnswer read_answer(const Json& element) {
  DohAnswer a;
  if (auto* v = member(element, "name"); v && v->is_string()) a.name = v->get<std::string>();
  if (auto* v = member(element, "data"); v && v->is_string()) a.data = v->get<std::string>();
  if (auto* v = member(element, "type")) a.record_type = u32_or(*v, 1);
  if (auto* v = member(element, "TTL")) a.ttl = u32_or(*v, 60);
  return a;
}

}  // namespace

std::string doh_query_name(std::string_view domain) {
  std::string_view name = tovren::text::trim_unicode_space(domain);
  name = strip_repeated(name, "https://");
  name = strip_repeated(name, "http://");
  return std::string(name.substr(0, name.find('/')));
}

Result<DohResolution> parse_doh_answer(std::string_view body) {
  auto parsed = json::parse_or_error(body);
  if (!parsed) return Error{"Invalid DoH JSON: " + parsed.error()};
  const Json& doc = *parsed;
  DohResolution r;
  if (auto* ad = member(doc, "AD"); ad && ad->is_boolean()) r.dnssec_authenticated = ad->get<bool>();
  bool nxdomain = false;
  if (auto* status = member(doc, "Status")) nxdomain = json::non_negative_integer(*status) == 3u;
  if (auto* answer = member(doc, "Answer"); answer && answer->is_array()) {
    for (const Json& element : *answer) r.answers.push_back(read_answer(element));
  }
  r.blocked_malware_or_ad = nxdomain;
  if (!nxdomain) {
    for (const DohAnswer& a : r.answers) {
      if (a.data == "0.0.0.0" || a.data == "::") {
        r.blocked_malware_or_ad = true;
        break;
      }
    }
  }
  return r;
}

void resolve_doh(net::HttpClient& http, NetworkShieldTelemetry& telemetry, std::string_view domain,
                 const std::optional<std::string>& provider_key, std::function<void(Result<DohResolution>)> done) {
  const Provider& provider = provider_for(provider_key);
  std::string name = doh_query_name(domain);

  // Counted before anything is sent, so failed lookups count too.
  telemetry.doh_queries.fetch_add(1, std::memory_order_relaxed);

  // The name is encoded as one query component so that "&", "#" or "?" inside it stay part
  // of the name; an ordinary DNS name comes through unchanged.
  net::HttpRequest request;
  request.url = http.endpoints().origin(std::string(provider.service)) +
                "/dns-query?name=" + url::percent_encode(name, url::EncodeSet::kComponent) + "&type=A";
  request.headers = {{"Accept", "application/dns-json"}};
  request.timeout = std::chrono::seconds(4);
  // A DNS answer is a few hundred bytes; a resolver sending more than this is not answering.
  request.max_body = 64 * 1024;

  http.send(std::move(request), [name = std::move(name), label = provider.label,
                                 done = std::move(done)](Result<net::HttpResponse> sent) mutable {
    if (!sent) {
      done(Error{"DoH transport error: " + sent.error()});
      return;
    }
    const net::HttpResponse& response = *sent;
    if (response.body_error) {
      done(Error{"Invalid DoH JSON: " + *response.body_error});
      return;
    }
    // The status code is not looked at: a resolver's JSON error answer is read like any other.
    auto parsed = parse_doh_answer(response.body);
    if (!parsed) {
      done(Error{parsed.error()});
      return;
    }
    DohResolution r = std::move(parsed).value();
    r.domain = std::move(name);
    r.provider = std::string(label);
    r.latency_ms = static_cast<std::uint64_t>(response.time_to_headers.count());
    done(std::move(r));
  });
}

Json to_json(const DohAnswer& answer) {
  Json j;
  j["name"] = answer.name;
  j["recordType"] = answer.record_type;
  j["ttl"] = answer.ttl;
  j["data"] = answer.data;
  return j;
}

Json to_json(const DohResolution& r) {
  Json j;
  j["ok"] = r.ok;
  j["domain"] = r.domain;
  j["provider"] = r.provider;
  j["latencyMs"] = r.latency_ms;
  j["dnssecAuthenticated"] = r.dnssec_authenticated;
  j["blockedMalwareOrAd"] = r.blocked_malware_or_ad;
  Json answers = Json::array();
  for (const DohAnswer& a : r.answers) answers.push_back(to_json(a));
  j["answers"] = std::move(answers);
  return j;
}

}  // namespace tovren::network_shield
