// The search commands: web, news, images, videos, suggestions, the overview card and the web
// sources, each built on the shared HTTP client.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "net/net.hpp"

namespace tovren::search {

// The search text of a query and its form-urlencoded form.
struct EncodedQuery {
  std::string trimmed;  // the query without Unicode white space at either end
  std::string encoded;  // `trimmed`, form-urlencoded, ready to paste into a query string
  [[nodiscard]] bool empty() const { return trimmed.empty(); }
};
[[nodiscard]] EncodedQuery encode_query(std::string_view query);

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
void web_search(net::HttpClient& client, std::string_view query, net::Done<std::vector<SearchResult>> done);
// The code-hosting and discussion sources of the web search, shared with the web sources.
void fetch_github_repos(net::HttpClient& client, const EncodedQuery& query, net::Done<std::vector<SearchResult>> done);
void fetch_hn_stories(net::HttpClient& client, const EncodedQuery& query, net::Done<std::vector<SearchResult>> done);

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

void news_search(net::HttpClient& client, std::string_view query, net::Done<std::vector<NewsArticle>> done);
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

void image_search(net::HttpClient& client, std::string_view query, net::Done<std::vector<ImageResult>> done);
void video_search(net::HttpClient& client, std::string_view query, net::Done<std::vector<VideoResult>> done);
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

void predictive_search(net::HttpClient& client, std::string_view query, net::Done<PredictiveSuggestions> done);
// The cloud service's overview when it gives one, else one built from the encyclopedia's
// page summary, else null. `cloud_origin` replaces the configured cloud origin when given.
void ai_overview(net::HttpClient& client, std::string_view query, Json results, std::optional<std::string> cloud_origin,
                 net::Done<Json> done);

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

void web_sources(net::HttpClient& client, std::string_view query, net::Done<std::vector<WebSource>> done);

}  // namespace tovren::search
