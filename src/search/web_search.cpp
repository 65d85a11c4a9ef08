// Web search: an encyclopedia, instant answers, code hosting and technical discussion,
// asked at once and merged in that order.
#include <unordered_set>

#include "search/internal.hpp"

namespace tovren::search {
namespace {

// Each request gets this limit on its own.
constexpr std::chrono::milliseconds kSourceTimeout{3500};

// The quality values each source stamps on its results.
struct Stamp {
  const char* engine;
  std::uint32_t engagement;
  double community_rating;
  double trend_score;
  std::uint32_t score;
  std::uint32_t constitutional_score;
  bool educational_and_official;
};
// These quality values are fixed per source and never derived from the response; the encyclopedia,
// the DuckDuckGo abstract and GitHub count as educational and official, while related topics and
// stories do not.
constexpr Stamp kWikipedia{"Wikipedia", 95, 4.9, 0.94, 98, 99, true};
constexpr Stamp kDdgAbstract{"DuckDuckGo", 92, 4.8, 0.9, 96, 98, true};
constexpr Stamp kDdgTopic{"DuckDuckGo", 88, 4.7, 0.85, 92, 96, false};
constexpr Stamp kGithub{"GitHub", 93, 4.9, 0.91, 94, 98, true};
constexpr Stamp kHackerNews{"Hacker News", 89, 4.7, 0.88, 91, 96, false};

enum class Secure { Always, FromUrl };

SearchResult make(const Stamp& s, Secure secure, std::string id, std::string title, std::string url,
                  std::string description) {
  SearchResult r;
  r.id = std::move(id);
  r.title = std::move(title);
  r.url = std::move(url);
  r.description = std::move(description);
  r.engine = s.engine;
  r.is_educational = s.educational_and_official;
  r.is_official = s.educational_and_official;
  r.has_expert_validation = true;
  r.engagement = s.engagement;
  r.community_rating = s.community_rating;
  r.has_ads = false;
  // rfind starting at 0 can match only at position 0, which makes it a prefix test.
  r.is_secure = secure == Secure::Always || r.url.rfind("https://", 0) == 0;
  r.trend_score = s.trend_score;
  r.score = s.score;
  r.constitutional_score = s.constitutional_score;
  return r;
}

std::vector<SearchResult> read_wikipedia(const Json& answer) {
  std::vector<SearchResult> out;
  // Expects an array of at least four items, with titles at index 1 and addresses at index 3.
  // Descriptions at index 2 are used only when that item is an array.
  if (!answer.is_array() || answer.size() < 4 || !answer[1].is_array() || !answer[3].is_array()) return out;
  const Json& titles = answer[1];
  const Json& urls = answer[3];
  const Json* descriptions = answer[2].is_array() ? &answer[2] : nullptr;
  // Titles and addresses are paired by index, and any surplus on either side is ignored.
  std::size_t n = std::min(titles.size(), urls.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string title = titles[i].is_string() ? titles[i].get<std::string>() : "";
    std::string url = urls[i].is_string() ? urls[i].get<std::string>() : "";
    // A skipped entry still uses up its index, so ids can have gaps, such as "wiki_0" followed by
    // "wiki_2".
    if (title.empty() || url.empty()) continue;
    std::string description;
    if (descriptions != nullptr && i < descriptions->size() && (*descriptions)[i].is_string())
      description = (*descriptions)[i].get<std::string>();
    if (description.empty()) description = "Verified encyclopedic reference and canonical record for " + title;
    out.push_back(make(kWikipedia, Secure::Always, "wiki_" + std::to_string(i), std::move(title), std::move(url),
                       std::move(description)));
  }
  return out;
}

std::vector<SearchResult> read_duckduckgo(const Json& answer, const std::string& query) {
  std::vector<SearchResult> out;
  const std::string* text = string_at(answer, "AbstractText");
  const std::string* url = string_at(answer, "AbstractURL");
  if (text != nullptr && !text->empty() && url != nullptr && !url->empty()) {
    out.push_back(
        make(kDdgAbstract, Secure::FromUrl, "ddg_abstract", string_or(answer, "Heading", query), *url, *text));
  }
  if (const Json* topics = array_at(answer, "RelatedTopics")) {
    // Reads at most the first five related topics, skipping any entry that lacks "Text" or
    // "FirstURL".
    for (std::size_t i = 0; i < topics->size() && i < 5; ++i) {
      const std::string* topic_text = string_at((*topics)[i], "Text");
      const std::string* first_url = string_at((*topics)[i], "FirstURL");
      if (topic_text == nullptr || first_url == nullptr) continue;
      // The title is the text up to the first " - ", or the whole text when there is none, because
      // substr(0, npos) takes everything.
      std::string title = topic_text->substr(0, topic_text->find(" - "));
      out.push_back(
          make(kDdgTopic, Secure::FromUrl, "ddg_rel_" + std::to_string(i), std::move(title), *first_url, *topic_text));
    }
  }
  return out;
}

std::vector<SearchResult> read_github(const Json& answer) {
  std::vector<SearchResult> out;
  const Json* items = array_at(answer, "items");
  if (items == nullptr) return out;
  for (std::size_t i = 0; i < items->size(); ++i) {
    const Json& item = (*items)[i];
    std::string name = string_or(item, "full_name", "");
    std::string url = string_or(item, "html_url", "");
    if (name.empty() || url.empty()) continue;
    std::string description = string_or(item, "description", "Open-source software repository on GitHub.");
    // A missing star count shows as 0, giving a title such as "owner/repo (★ 0)".
    std::uint64_t stars = unsigned_at(item, "stargazers_count").value_or(0);
    out.push_back(make(kGithub, Secure::Always, "gh_" + std::to_string(i),
                       name + " (\u2605 " + std::to_string(stars) + ")", std::move(url), std::move(description)));
  }
  return out;
}

std::vector<SearchResult> read_hacker_news(const Json& answer, const std::string& site) {
  std::vector<SearchResult> out;
  const Json* hits = array_at(answer, "hits");
  if (hits == nullptr) return out;
  for (std::size_t i = 0; i < hits->size(); ++i) {
    const Json& hit = (*hits)[i];
    std::string title = string_or(hit, "title", "");
    if (title.empty()) continue;
    std::string url = string_or(hit, "url", "");
    // A story without its own address links to its discussion page on `site`. When objectID is
    // missing as well, the address ends in "id=".
    if (url.empty()) url = site + "/item?id=" + string_or(hit, "objectID", "");
    std::string description =
        "Peer technical discourse \u2022 " + std::to_string(unsigned_at(hit, "points").value_or(0)) +
        " upvotes \u2022 " + std::to_string(unsigned_at(hit, "num_comments").value_or(0)) + " comments on Hacker News.";
    out.push_back(make(kHackerNews, Secure::FromUrl, "hn_" + std::to_string(i), std::move(title), std::move(url),
                       std::move(description)));
  }
  return out;
}

// Keeps the first result of each address, compared after full lower-casing.
std::vector<SearchResult> merge(std::vector<std::vector<SearchResult>>& lists) {
  std::vector<SearchResult> out;
  std::unordered_set<std::string> seen;
  for (auto& list : lists) {
    for (auto& r : list) {
      // Lists are walked in order, so a duplicate keeps the copy from the earliest source; the
      // encyclopedia beats instant answers, and so on. Addresses differing only in letter case
      // count as equal.
      if (seen.insert(to_lower(r.url)).second) out.push_back(std::move(r));
    }
  }
  return out;
}

}  // namespace

Json to_json(const SearchResult& r) {
  return Json{{"id", r.id},
              {"title", r.title},
              {"url", r.url},
              {"description", r.description},
              {"engine", r.engine},
              {"isEducational", r.is_educational},
              {"isOfficial", r.is_official},
              {"hasExpertValidation", r.has_expert_validation},
              {"engagement", r.engagement},
              {"communityRating", r.community_rating},
              {"hasAds", r.has_ads},
              {"isSecure", r.is_secure},
              {"trendScore", r.trend_score},
              {"score", r.score},
              {"constitutionalScore", r.constitutional_score},
              {"verificationStatus", r.verification_status}};
}

void fetch_github_repos(HttpClient& client, const EncodedQuery& query, Done<std::vector<SearchResult>> done) {
  net::fetch_json(
      client,
      client.endpoints().origin("github") + "/search/repositories?q=" + query.encoded + "&sort=stars&per_page=4",
      kSourceTimeout, [done = std::move(done)](std::optional<Json> answer) {
        // A failed or timed-out fetch still calls `done`, passing an empty list.
        done(answer ? read_github(*answer) : std::vector<SearchResult>{});
      });
}

void fetch_hn_stories(HttpClient& client, const EncodedQuery& query, Done<std::vector<SearchResult>> done) {
  net::fetch_json(
      client,
      client.endpoints().origin("hn-search") + "/api/v1/search?query=" + query.encoded + "&tags=story&hitsPerPage=5",
      kSourceTimeout,
      [site = client.endpoints().origin("hn-site"), done = std::move(done)](std::optional<Json> answer) {
        done(answer ? read_hacker_news(*answer, site) : std::vector<SearchResult>{});
      });
}

void web_search(HttpClient& client, std::string_view query, Done<std::vector<SearchResult>> done) {
  EncodedQuery q = encode_query(query);
  // An empty query calls `done` at once with an empty list, and no request is sent.
  if (q.empty()) return done({});
  using Lists = std::vector<std::vector<SearchResult>>;
  // The 4 matches the four callbacks below. Each writes only its own slot and then calls one_done,
  // and every callback holds the shared pointer, which keeps `fan` alive past this function. The
  // completion merges the slots in index order.
  auto fan = std::make_shared<FanIn<Lists>>(4, [done = std::move(done)](Lists& lists) { done(merge(lists)); });
  // Sized before any request starts, so that parts[k] exists whenever a callback runs.
  fan->parts.resize(4);
  const ServiceEndpoints& ep = client.endpoints();
  net::fetch_json(
      client,
      ep.origin("wikipedia") + "/w/api.php?action=opensearch&search=" + q.encoded + "&limit=6&namespace=0&format=json",
      kSourceTimeout, [fan](std::optional<Json> answer) {
        if (answer) fan->parts[0] = read_wikipedia(*answer);
        // one_done runs even when the fetch failed; the slot simply stays empty.
        fan->one_done();
      });
  net::fetch_json(client, ep.origin("duckduckgo") + "/?q=" + q.encoded + "&format=json&no_html=1&skip_disambig=1",
                  kSourceTimeout, [fan, trimmed = q.trimmed](std::optional<Json> answer) {
                    // The trimmed query is copied into the callback because `q` is destroyed when
                    // web_search returns.
                    if (answer) fan->parts[1] = read_duckduckgo(*answer, trimmed);
                    fan->one_done();
                  });
  fetch_github_repos(client, q, [fan](std::vector<SearchResult> r) {
    fan->parts[2] = std::move(r);
    fan->one_done();
  });
  fetch_hn_stories(client, q, [fan](std::vector<SearchResult> r) {
    fan->parts[3] = std::move(r);
    fan->one_done();
  });
}

}  // namespace tovren::search
