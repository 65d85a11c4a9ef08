// News search: an RSS search feed cut into items by plain text search.
#include "search/internal.hpp"

namespace tovren::search {
namespace {

constexpr std::chrono::milliseconds kNewsTimeout{4000};
constexpr std::size_t kMaxItems = 12;

}  // namespace

Json to_json(const NewsArticle& a) {
  return Json{{"id", a.id},
              {"title", a.title},
              {"source", a.source},
              {"date", a.date},
              {"description", a.description},
              {"url", a.url},
              {"category", a.category ? Json(*a.category) : Json(nullptr)}};
}

// Items are found by splitting at "<item>", so the last piece also carries the closing tags and
// whatever follows the final item.
std::vector<NewsArticle> parse_news_feed(std::string_view feed) {
  std::vector<NewsArticle> out;
  constexpr std::string_view kItem = "<item>";
  std::size_t at = feed.find(kItem);  // what comes before is the channel header
  // `i` counts items examined, skipped ones too, so ids follow item position: if the first item is
  // skipped, the next kept one is "gnews_1".
  for (std::size_t i = 0; at != std::string_view::npos && i < kMaxItems; ++i) {
    std::size_t begin = at + kItem.size();
    at = feed.find(kItem, begin);
    std::string_view piece = feed.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
    std::string title = extract_tag(piece, "title").value_or("");
    std::string link = extract_tag(piece, "link").value_or("");
    // An item needs both a title and a link.
    if (title.empty() || link.empty()) continue;
    NewsArticle a;
    a.id = "gnews_" + std::to_string(i);
    a.source = extract_tag(piece, "source").value_or("Global News Wire");
    auto date = extract_tag(piece, "pubDate");
    // A date is cut to its first 22 characters; with no pubDate, a fixed label is used.
    a.date = date ? std::string(truncate_chars(*date, 22)) : "Recent Dispatch";
    std::string description = extract_tag(piece, "description").value_or("");
    // This must run before `title` is moved out on the next line, because an empty description
    // copies the title.
    a.description = description.empty() ? title : std::move(description);
    a.title = std::move(title);
    a.url = std::move(link);
    out.push_back(std::move(a));
  }
  return out;
}

void news_search(HttpClient& client, std::string_view query, Done<std::vector<NewsArticle>> done) {
  EncodedQuery q = encode_query(query);
  // An empty trimmed query answers an empty list without a request.
  if (q.empty()) return done({});
  net::fetch_text(client,
                  client.endpoints().origin("news") + "/rss/search?q=" + q.encoded + "&hl=en-US&gl=US&ceid=US:en",
                  kNewsTimeout, {}, [done = std::move(done)](std::optional<std::string> feed) {
                    done(feed ? parse_news_feed(*feed) : std::vector<NewsArticle>{});
                  });
}

}  // namespace tovren::search
