// Title suggestions while the user types, and the overview card above the results.
#include "search/internal.hpp"
#include "url/url.hpp"

namespace tovren::search {
namespace {

constexpr std::chrono::milliseconds kPredictiveTimeout{2500};
constexpr std::chrono::milliseconds kCloudOverviewTimeout{11000};
constexpr std::chrono::milliseconds kSummaryTimeout{3500};

// Strings in the second element become suggestions, and any other entries are skipped; a non-empty
// string at the front of the third element becomes the instant answer.
PredictiveSuggestions read_suggestions(const Json& answer) {
  PredictiveSuggestions s;
  if (!answer.is_array()) return s;
  if (answer.size() >= 2 && answer[1].is_array()) {
    for (const Json& title : answer[1])
      if (title.is_string()) s.suggestions.push_back(title.get<std::string>());
  }
  if (answer.size() >= 3 && answer[2].is_array() && !answer[2].empty() && answer[2][0].is_string() &&
      !answer[2][0].get_ref<const std::string&>().empty())
    s.instant_answer = answer[2][0].get<std::string>();
  return s;
}

// The value under "overview" of a cloud answer that is an object holding that key; nothing
// for any other answer. The answer's other members are dropped while it is parsed, and an
// answer nested deeper than json::kMaxDepth is refused before it is parsed.
std::optional<Json> cloud_overview(std::string_view body) {
  if (json::nested_deeper_than(body)) return std::nullopt;
  // Returning false for a top-level key drops that key and its value, so only "overview" is kept
  // from the object.
  auto only_overview = [](int depth, Json::parse_event_t event, Json& parsed) {
    return event != Json::parse_event_t::key || depth != 1 || parsed == "overview";
  };
  try {
    Json answer = Json::parse(body, only_overview, /*allow_exceptions=*/false);
    if (!answer.is_object()) return std::nullopt;
    auto it = answer.find("overview");
    if (it == answer.end()) return std::nullopt;
    return std::move(*it);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

// Succeeds only when the body was read whole and the status is 2xx.
bool success(const Result<HttpResponse>& r) { return r.ok() && !r->body_error && r->status >= 200 && r->status <= 299; }

// Names under the top-level label "invalid" never resolve (RFC 6761, section 6.4): a cloud
// origin there belongs to a build without a cloud service, and asking it would only send a
// lookup that must fail to the network's resolver (or a request to a proxy).
bool never_resolves(const std::string& origin) {
  auto parsed = url::parse(origin);
  // An origin that does not parse is treated as reachable: the request is tried, and its failure
  // leads to the summary fallback.
  if (!parsed) return false;
  std::string_view host = parsed->hostname();
  // A trailing root dot is ignored, so "x.invalid." matches as well.
  if (host.ends_with('.')) host.remove_suffix(1);
  return host == "invalid" || host.ends_with(".invalid");
}

// The encyclopedia's host name, from its configured origin.
std::string encyclopedia_host(const std::string& origin) {
  auto parsed = url::parse(origin);
  // When the origin does not parse, the whole origin string is used as the host.
  return parsed ? std::string(parsed->hostname()) : origin;
}

Json native_overview(const Json& summary, const std::string& query, const std::string& host) {
  // Used as the source link unless the summary has content_urls.desktop.page as a string.
  std::string page = "https://" + host;
  if (summary.contains("content_urls") && summary["content_urls"].is_object()) {
    const Json& urls = summary["content_urls"];
    if (urls.contains("desktop")) {
      if (const std::string* p = string_at(urls["desktop"], "page")) page = *p;
    }
  }
  Json source = {
      {"domain", host}, {"engine", "Wikipedia"}, {"title", string_or(summary, "title", query)}, {"url", page}};
  // Dereferences the "extract" string without a check; the caller proceeds only after confirming
  // it exists.
  return Json{{"aiModelUsed", "Tovren Native Synthesis"},
              {"confidenceScore", 96},
              {"directAnswer", *string_at(summary, "extract")},
              {"engineBadges", {"Tovren Native", "Wikipedia"}},
              {"keyPoints",
               {"Verified archival intelligence synthesized natively for '" + query + "'.",
                "Zero commercial ad-injection or SEO manipulation."}},
              {"query", query},
              {"sources", Json::array({source})},
              {"suggestedQuestions", Json::array()}};
}

void summary_fallback(HttpClient& client, const std::string& query, Done<Json> done) {
  std::string title = query;
  // Spaces become underscores before encoding; for example, "ada lovelace" is requested as
  // "ada_lovelace".
  for (char& c : title)
    if (c == ' ') c = '_';
  HttpRequest request;
  request.url = client.endpoints().origin("wikipedia-rest") + "/api/rest_v1/page/summary/" +
                url::form_urlencoded_byte_serialize(title);
  request.timeout = kSummaryTimeout;
  request.max_body = net::kServiceBodyLimit;
  client.send(std::move(request), [query, host = encyclopedia_host(client.endpoints().origin("wikipedia")),
                                   done = std::move(done)](Result<HttpResponse> r) {
    // Any transport failure, non-2xx status, or answer without an "extract" string ends in null.
    if (!success(r)) return done(nullptr);
    std::optional<Json> summary = json::parse(r->body);
    if (!summary || string_at(*summary, "extract") == nullptr) return done(nullptr);
    done(native_overview(*summary, query, host));
  });
}

}  // namespace

Json to_json(const PredictiveSuggestions& s) {
  return Json{{"suggestions", s.suggestions},
              {"instantAnswer", s.instant_answer ? Json(*s.instant_answer) : Json(nullptr)}};
}

void predictive_search(HttpClient& client, std::string_view query, Done<PredictiveSuggestions> done) {
  EncodedQuery q = encode_query(query);
  // An empty trimmed query answers empty suggestions without a request.
  if (q.empty()) return done({});
  net::fetch_json(client,
                  client.endpoints().origin("wikipedia") + "/w/api.php?action=opensearch&search=" + q.encoded +
                      "&limit=7&namespace=0&format=json",
                  kPredictiveTimeout, [done = std::move(done)](std::optional<Json> answer) {
                    done(answer ? read_suggestions(*answer) : PredictiveSuggestions{});
                  });
}

// The cloud service is asked first; a failed request or an answer without "overview" falls back to
// the encyclopedia summary.
void ai_overview(HttpClient& client, std::string_view query, Json results, std::optional<std::string> cloud_origin,
                 Done<Json> done) {
  std::string trimmed(text::trim_unicode_space(query));
  if (trimmed.empty()) return done(nullptr);
  std::string origin = cloud_origin ? *cloud_origin : client.endpoints().origin("cloud");
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  // An origin under "invalid" skips the cloud request and goes straight to the summary.
  if (never_resolves(origin)) return summary_fallback(client, trimmed, std::move(done));

  HttpRequest request;
  request.method = "POST";
  request.url = origin + "/api/ai-overview";
  request.headers = {{"Content-Type", "application/json"}};
  request.body =
      Json{{"query", trimmed}, {"results", std::move(results)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
  request.timeout = kCloudOverviewTimeout;
  request.max_body = net::kServiceBodyLimit;
  // `client` is captured by reference, so it must outlive the request, including the fallback
  // request this callback may start.
  client.send(std::move(request), [&client, trimmed, done = std::move(done)](Result<HttpResponse> r) mutable {
    if (success(r)) {
      if (std::optional<Json> overview = cloud_overview(r->body)) return done(std::move(*overview));
    }
    summary_fallback(client, trimmed, std::move(done));
  });
}

}  // namespace tovren::search
