// Web sources: preprints, repositories, discussion and linked open data, asked at once and
// listed one after the other.
#include "search/internal.hpp"

namespace tovren::search {
namespace {

// Preprint requests get a slightly longer limit than the other sources.
constexpr std::chrono::milliseconds kArxivTimeout{3800};
constexpr std::chrono::milliseconds kWikidataTimeout{3500};
// Caps how many entries are read, even if the feed holds more than the four the request asks for.
constexpr std::size_t kMaxPreprints = 4;
constexpr std::size_t kSummaryChars = 240;

struct Label {
  const char* category;
  const char* badge;
  std::uint32_t trust_score;
};
constexpr Label kArxiv{"Scientific Preprint", "arXiv Peer Archive", 99};
constexpr Label kGithub{"Code Repository", "GitHub Open Source", 97};
constexpr Label kHackerNews{"Tech Discourse", "HN Community", 94};
constexpr Label kWikidata{"Linked Open Data", "Wikidata Ontology", 99};

// The category, badge and trust score come from the label; the rest is passed in.
WebSource make(const Label& l, std::string id, std::string name, std::string url, std::string description) {
  return {std::move(id), std::move(name), std::move(url), l.category, std::move(description), l.trust_score, l.badge};
}

std::vector<WebSource> read_arxiv(std::string_view feed) {
  std::vector<WebSource> out;
  constexpr std::string_view kEntry = "<entry>";
  std::size_t at = feed.find(kEntry);  // what comes before is the feed header
  // Each entry runs from just after "<entry>" to the next "<entry>" or to the end of the feed.
  // Skipped entries still count toward the cap of four, which leaves gaps in the ids.
  for (std::size_t i = 0; at != std::string_view::npos && i < kMaxPreprints; ++i) {
    std::size_t begin = at + kEntry.size();
    at = feed.find(kEntry, begin);
    std::string_view piece = feed.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
    std::string title = extract_tag(piece, "title").value_or("");
    std::string id = extract_tag(piece, "id").value_or("");
    if (title.empty() || id.empty()) continue;
    std::string url;
    for (std::size_t pos = 0;;) {
      std::size_t hit = id.find("http://", pos);
      url.append(id, pos, hit == std::string::npos ? std::string::npos : hit - pos);
      if (hit == std::string::npos) break;
      url.append("https://");
      pos = hit + 7;
    }
    std::string summary = extract_tag(piece, "summary").value_or("");
    // Keeps the summary's first 240 scalars. The view points into `summary` and is copied before
    // `summary` goes away.
    out.push_back(make(kArxiv, "arxiv_" + std::to_string(i), std::move(title), std::move(url),
                       std::string(truncate_chars(summary, kSummaryChars))));
  }
  return out;
}

std::vector<WebSource> read_wikidata(const Json& answer, const std::string& site) {
  std::vector<WebSource> out;
  const Json* search = array_at(answer, "search");
  if (search == nullptr) return out;
  for (std::size_t i = 0; i < search->size(); ++i) {
    const Json& entity = (*search)[i];
    std::string id = string_or(entity, "id", "");
    std::string label = string_or(entity, "label", "");
    if (id.empty() || label.empty()) continue;
    // The name is "label (id)", and the address is the site origin + "/wiki/" + the id.
    out.push_back(make(kWikidata, "wd_" + std::to_string(i), label + " (" + id + ")", site + "/wiki/" + id,
                       string_or(entity, "description", "Structured linked open data entity.")));
  }
  return out;
}

// Keeps the id, title, address and description of each search result, and drops its quality fields
// in favour of the label's values.
std::vector<WebSource> relabel(std::vector<SearchResult> results, const Label& l) {
  std::vector<WebSource> out;
  for (auto& r : results)
    out.push_back(make(l, std::move(r.id), std::move(r.title), std::move(r.url), std::move(r.description)));
  return out;
}

}  // namespace

Json to_json(const WebSource& s) {
  return Json{{"id", s.id},
              {"name", s.name},
              {"url", s.url},
              {"category", s.category},
              {"description", s.description},
              {"trustScore", s.trust_score},
              {"badge", s.badge ? Json(*s.badge) : Json(nullptr)}};
}

void web_sources(HttpClient& client, std::string_view query, Done<std::vector<WebSource>> done) {
  EncodedQuery q = encode_query(query);
  if (q.empty()) return done({});
  using Lists = std::vector<std::vector<WebSource>>;
  // The completion concatenates the slots in order (preprints, repositories, stories, linked data)
  // without removing duplicates.
  auto fan = std::make_shared<FanIn<Lists>>(4, [done = std::move(done)](Lists& lists) {
    std::vector<WebSource> all;
    for (auto& list : lists) std::move(list.begin(), list.end(), std::back_inserter(all));
    done(std::move(all));
  });
  fan->parts.resize(4);
  const ServiceEndpoints& ep = client.endpoints();
  net::fetch_text(client, ep.origin("arxiv") + "/api/query?search_query=all:" + q.encoded + "&start=0&max_results=4",
                  kArxivTimeout, {}, [fan](std::optional<std::string> feed) {
                    // A failed fetch leaves slot 0 empty, but one_done still has to run so the
                    // completion can fire.
                    if (feed) fan->parts[0] = read_arxiv(*feed);
                    fan->one_done();
                  });
  fetch_github_repos(client, q, [fan](std::vector<SearchResult> r) {
    fan->parts[1] = relabel(std::move(r), kGithub);
    fan->one_done();
  });
  fetch_hn_stories(client, q, [fan](std::vector<SearchResult> r) {
    fan->parts[2] = relabel(std::move(r), kHackerNews);
    fan->one_done();
  });
  net::fetch_json(client,
                  ep.origin("wikidata") + "/w/api.php?action=wbsearchentities&search=" + q.encoded +
                      "&language=en&limit=4&format=json",
                  kWikidataTimeout, [fan, site = ep.origin("wikidata-site")](std::optional<Json> answer) {
                    if (answer) fan->parts[3] = read_wikidata(*answer, site);
                    fan->one_done();
                  });
}

}  // namespace tovren::search
