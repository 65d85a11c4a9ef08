// Outbound HTTP and the search commands built on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tovren::search {

// Where each outbound service lives. Every name has a real default; tests and
// tovren-invoke point names at loopback fixture servers.
class ServiceEndpoints {
 public:
  ServiceEndpoints();
  // The origin for `name` ("https://en.wikipedia.org"), without a trailing "/".
  [[nodiscard]] const std::string& origin(const std::string& name) const;
  // Replaces one origin; false when `name` is not a known service.
  bool set(const std::string& name, std::string origin);
  [[nodiscard]] const std::map<std::string, std::string>& all() const { return origins_; }

 private:
  std::map<std::string, std::string> origins_;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;  // replace client defaults of the same name (case-insensitive)
  std::string body;
  // Bounds the whole exchange: connecting, sending, waiting and reading the body.
  // kNoTimeout leaves the exchange bounded by the connection alone.
  std::chrono::milliseconds timeout{5000};
  static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();
};

struct HttpResponse {
  long status = 0;
  std::string final_url;  // after redirects
  Headers headers;        // of the final response; names in lower case, in arrival order
  std::string body;
  std::chrono::milliseconds time_to_headers{0};
  // Set when the response headers arrived but reading the body failed (cut connection,
  // time-out); `body` then holds what was read.
  std::optional<std::string> body_error;
};

// The one outbound HTTP client shared by every command.
class HttpClient {
 public:
  struct Settings {
    ServiceEndpoints endpoints;
    bool defaults_only = false;  // the library's own defaults: no custom user agent
  };
  [[nodiscard]] static Result<std::unique_ptr<HttpClient>> create(Settings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  [[nodiscard]] const ServiceEndpoints& endpoints() const { return settings_.endpoints; }

  // Sends a request; `done` runs once, on the client's I/O thread, with the response or
  // the failure to send (its text is the library's description of what went wrong).
  void send(HttpRequest request, std::function<void(Result<HttpResponse>)> done);
  // The same, waiting for the answer. Must not be called from a `send` callback (it would
  // wait on its own thread); it then fails at once.
  [[nodiscard]] Result<HttpResponse> send_sync(HttpRequest request);

 private:
  explicit HttpClient(Settings settings);
  Settings settings_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

using Json = nlohmann::ordered_json;
template <typename T>
using Done = std::function<void(T)>;

// ---------------------------------------------------------------------------------------
// Text helpers shared by the search commands, the page tools and the shield.

struct EncodedQuery {
  std::string trimmed;  // the query without Unicode white space at either end
  std::string encoded;  // `trimmed`, form-urlencoded, ready to paste into a query string
  [[nodiscard]] bool empty() const { return trimmed.empty(); }
};
[[nodiscard]] EncodedQuery encode_query(std::string_view query);

// Removes Unicode white space (the White_Space property) from both ends.
[[nodiscard]] std::string_view trim(std::string_view text);
// Tags stripped ("<" through the next ">" dropped, each ">" a blank), seven entities
// decoded in a fixed order, white space runs collapsed to one blank. An unmatched "<"
// drops the rest of the text.
[[nodiscard]] std::string clean_text(std::string_view markup);
// Cleaned content of the first element named `tag` (a prefix match on the name), with
// CDATA markers removed; nothing when the element is not complete.
[[nodiscard]] std::optional<std::string> extract_tag(std::string_view markup, std::string_view tag);
// The first `n` Unicode scalar values of UTF-8 text.
[[nodiscard]] std::string_view truncate_chars(std::string_view text, std::size_t n);
// UTF-8 with one U+FFFD for each maximal invalid subsequence.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);
// Full Unicode lower-casing (context-sensitive final sigma included).
[[nodiscard]] std::string to_lower(std::string_view text);

// ---------------------------------------------------------------------------------------
// Service fetches. `done` runs once, on the client's I/O thread; it must not block.

// GET `url`; the body parsed as JSON (whatever the status), or nothing on any failure.
void fetch_json(HttpClient& client, std::string url, std::chrono::milliseconds timeout, Done<std::optional<Json>> done);
// GET `url` with `extra` headers; the body as UTF-8 text, or nothing on any failure.
void fetch_text(HttpClient& client, std::string url, std::chrono::milliseconds timeout, Headers extra,
                Done<std::optional<std::string>> done);

// ---------------------------------------------------------------------------------------
// Web search.

struct SearchResult {
  std::string id;
  std::string title;
  std::string url;
  std::string description;
  std::string engine;
  bool is_educational = false;
  bool is_official = false;
  bool has_expert_validation = false;
  std::uint32_t engagement = 0;
  double community_rating = 0;
  bool has_ads = false;
  bool is_secure = false;
  double trend_score = 0;
  std::uint32_t score = 0;
  std::uint32_t constitutional_score = 0;
  std::string verification_status = "verified";
};
[[nodiscard]] Json to_json(const SearchResult& r);

// Four services at once, merged in a fixed order, repeated addresses dropped. Never fails.
void web_search(HttpClient& client, std::string_view query, Done<std::vector<SearchResult>> done);
// The code-hosting and discussion sources of the web search, shared with the web sources.
void fetch_github_repos(HttpClient& client, const EncodedQuery& query, Done<std::vector<SearchResult>> done);
void fetch_hn_stories(HttpClient& client, const EncodedQuery& query, Done<std::vector<SearchResult>> done);

// ---------------------------------------------------------------------------------------
// News.

struct NewsArticle {
  std::string id;
  std::string title;
  std::string source;
  std::string date;
  std::string description;
  std::string url;
  std::optional<std::string> category = "Global Wire";
};
[[nodiscard]] Json to_json(const NewsArticle& a);

void news_search(HttpClient& client, std::string_view query, Done<std::vector<NewsArticle>> done);
// The articles of one RSS feed text (at most twelve items examined).
[[nodiscard]] std::vector<NewsArticle> parse_news_feed(std::string_view feed);

// ---------------------------------------------------------------------------------------
// Images and videos.

struct ImageResult {
  std::string id;
  std::string title;
  std::string url;
  std::string source = "Wikimedia Commons";
  std::string source_url;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::string> license = "Verified Public / CC";
};
[[nodiscard]] Json to_json(const ImageResult& r);

struct VideoResult {
  std::string id;
  std::string title;
  std::string url;
  std::string thumbnail;
  std::string source = "YouTube";
  std::string category = "Broadcast & Documentary";
  std::string embed_url;
};
[[nodiscard]] Json to_json(const VideoResult& r);

void image_search(HttpClient& client, std::string_view query, Done<std::vector<ImageResult>> done);
void video_search(HttpClient& client, std::string_view query, Done<std::vector<VideoResult>> done);
// The videos listed in a results page (at most twelve, from the first twenty entries).
// `video_origin` and `thumb_origin` build the addresses; `query` gives the fallback title.
[[nodiscard]] std::vector<VideoResult> parse_video_page(std::string_view page, const std::string& trimmed_query,
                                                        const std::string& video_origin,
                                                        const std::string& thumb_origin);

// ---------------------------------------------------------------------------------------
// Suggestions while typing, and the overview card.

struct PredictiveSuggestions {
  std::vector<std::string> suggestions;
  std::optional<std::string> instant_answer;
};
[[nodiscard]] Json to_json(const PredictiveSuggestions& s);

void predictive_search(HttpClient& client, std::string_view query, Done<PredictiveSuggestions> done);
// The cloud service's overview when it gives one, else one built from the encyclopedia's
// page summary, else null. `cloud_origin` replaces the configured cloud origin when given.
void ai_overview(HttpClient& client, std::string_view query, Json results, std::optional<std::string> cloud_origin,
                 Done<Json> done);

// ---------------------------------------------------------------------------------------
// Web sources.

struct WebSource {
  std::string id;
  std::string name;
  std::string url;
  std::string category;
  std::string description;
  std::uint32_t trust_score = 0;
  std::optional<std::string> badge;
};
[[nodiscard]] Json to_json(const WebSource& s);

void web_sources(HttpClient& client, std::string_view query, Done<std::vector<WebSource>> done);

}  // namespace tovren::search
