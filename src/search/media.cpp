// Image search (a media archive's file search) and video search (a video site's results page,
// read by plain substring search).
#include <algorithm>
#include <unordered_set>

#include "search/internal.hpp"

namespace tovren::search {
namespace {

constexpr std::chrono::milliseconds kImagesTimeout{4000};
constexpr std::chrono::milliseconds kVideosTimeout{4200};
constexpr const char* kDesktopUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Chrome/124.0 Safari/537.36";
// The eleven characters right after this marker are taken as the video id.
constexpr std::string_view kVideoMarker = R"("videoRenderer":{"videoId":")";
constexpr std::string_view kTitleMarker = R"("title":{"runs":[{"text":")";
constexpr std::size_t kMaxVideoEntries = 20;
constexpr std::size_t kMaxVideos = 12;

// Compares bytes exactly, so the check is case-sensitive and ".SVG" is not matched.
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Missing, negative, fractional or non-numeric sizes give nothing; larger values keep their low 32
// bits, so 4294967297 becomes 1.
std::optional<std::uint32_t> size_at(const Json& info, const char* key) {
  auto v = unsigned_at(info, key);
  if (!v) return std::nullopt;
  return static_cast<std::uint32_t>(*v);  // modulo 2^32
}

// Walks answer.query.pages; if any of those levels is missing or not an object, the list is empty.
std::vector<ImageResult> read_images(const Json& answer) {
  std::vector<ImageResult> out;
  if (!answer.is_object()) return out;
  auto query = answer.find("query");
  if (query == answer.end() || !query->is_object()) return out;
  auto pages = query->find("pages");
  if (pages == query->end() || !pages->is_object()) return out;

  // Members in ascending byte order of their keys, whatever the order in the answer.
  std::vector<const std::string*> keys;
  // The key pointers stay valid because `pages` is not changed while they are used.
  for (const auto& [key, page] : pages->items()) keys.push_back(&key);
  // Byte order, not numeric order, so a page keyed "10" comes before one keyed "9".
  std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });

  for (const std::string* key : keys) {
    const Json& page = pages->at(*key);
    std::string_view title;
    if (const std::string* t = string_at(page, "title")) title = *t;
    while (title.substr(0, 5) == "File:") title.remove_prefix(5);
    const Json* infos = array_at(page, "imageinfo");
    // Only the first imageinfo entry is read; pages with none are skipped.
    if (infos == nullptr || infos->empty()) continue;
    const Json& info = infos->front();
    std::string url;
    if (info.is_object()) {
      // "thumburl" wins whenever the key exists; if its value is not a string, the url is empty
      // and the page is skipped below.
      const char* key_name = info.contains("thumburl") ? "thumburl" : "url";
      url = string_or(info, key_name, "");
    }
    if (url.empty() || ends_with(url, ".svg") || ends_with(url, ".pdf") || ends_with(url, ".ogv")) continue;
    ImageResult r;
    r.id = "commons_" + *key;
    r.title = std::string(title);
    // Without a string "descriptionurl", the source link falls back to the image url itself.
    r.source_url = string_or(info, "descriptionurl", url);
    r.url = std::move(url);
    r.width = size_at(info, "width");
    r.height = size_at(info, "height");
    out.push_back(std::move(r));
  }
  return out;
}

// True for an empty string; the caller always passes exactly eleven characters.
bool is_video_id(std::string_view id) {
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The search resumes after the inserted text, so a replacement that contains `from` is not
// rescanned.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

}  // namespace

// Empty optionals become JSON null rather than being left out.
Json to_json(const ImageResult& r) {
  auto opt = [](const auto& v) { return v ? Json(*v) : Json(nullptr); };
  return Json{{"id", r.id},
              {"title", r.title},
              {"url", r.url},
              {"source", r.source},
              {"sourceUrl", r.source_url},
              {"width", opt(r.width)},
              {"height", opt(r.height)},
              {"license", opt(r.license)}};
}

Json to_json(const VideoResult& r) {
  return Json{{"id", r.id},         {"title", r.title},       {"url", r.url},           {"thumbnail", r.thumbnail},
              {"source", r.source}, {"category", r.category}, {"embedUrl", r.embed_url}};
}

void image_search(HttpClient& client, std::string_view query, Done<std::vector<ImageResult>> done) {
  EncodedQuery q = encode_query(query);
  // A query that is empty after trimming answers an empty list without sending anything.
  if (q.empty()) return done({});
  net::fetch_json(client,
                  client.endpoints().origin("commons") +
                      "/w/api.php?action=query&generator=search&gsrsearch=" + q.encoded +
                      "&gsrnamespace=6&gsrlimit=18&prop=imageinfo&iiprop=url|size&iiurlwidth=800&format=json",
                  kImagesTimeout, [done = std::move(done)](std::optional<Json> answer) {
                    done(answer ? read_images(*answer) : std::vector<ImageResult>{});
                  });
}

// Each piece runs from just after one video marker to the next one, or to the end of the page.
std::vector<VideoResult> parse_video_page(std::string_view page, const std::string& trimmed_query,
                                          const std::string& video_origin, const std::string& thumb_origin) {
  std::vector<VideoResult> out;
  std::unordered_set<std::string_view> seen;
  std::size_t at = page.find(kVideoMarker);  // what comes before is the page around the list
  // `n` counts entries examined, skipped ones included, so the loop stops after twenty entries or
  // twelve kept videos, whichever comes first.
  for (std::size_t n = 0; at != std::string_view::npos && n < kMaxVideoEntries && out.size() < kMaxVideos; ++n) {
    std::size_t begin = at + kVideoMarker.size();
    at = page.find(kVideoMarker, begin);
    std::string_view piece = page.substr(begin, at == std::string_view::npos ? std::string_view::npos : at - begin);
    // Pieces too short to hold an id are skipped, but they still count towards the twenty.
    if (piece.size() < 11) continue;
    std::string_view id = piece.substr(0, 11);
    // `seen` holds views into `page`; an id already listed is skipped.
    if (!is_video_id(id) || !seen.insert(id).second) continue;

    VideoResult v;
    v.id = std::string(id);
    std::size_t t = piece.find(kTitleMarker);
    // The title runs from the title marker to the next double quote in the piece.
    std::size_t end = t == std::string_view::npos ? t : piece.find('"', t + kTitleMarker.size());
    if (end != std::string_view::npos) {
      v.title = std::string(piece.substr(t + kTitleMarker.size(), end - t - kTitleMarker.size()));
    } else {
      // Used when the piece has no title marker or no closing quote after it.
      v.title = trimmed_query + " \u2014 Documentary & Broadcast";
    }
    // Only this one escape is decoded; any other escapes stay as written.
    replace_all(v.title, "\\u0026", "&");
    v.url = video_origin + "/watch?v=" + v.id;
    v.thumbnail = thumb_origin + "/vi/" + v.id + "/hqdefault.jpg";
    v.embed_url = video_origin + "/embed/" + v.id;
    out.push_back(std::move(v));
  }
  return out;
}

void video_search(HttpClient& client, std::string_view query, Done<std::vector<VideoResult>> done) {
  EncodedQuery q = encode_query(query);
  if (q.empty()) return done({});
  const ServiceEndpoints& ep = client.endpoints();
  // The origins are read now and copied into the callback, so the page is parsed with the same
  // origins the request used.
  net::fetch_text(client, ep.origin("video") + "/results?search_query=" + q.encoded, kVideosTimeout,
                  {{"User-Agent", kDesktopUserAgent}},
                  [trimmed = q.trimmed, video = ep.origin("video"), thumbs = ep.origin("video-thumbs"),
                   done = std::move(done)](std::optional<std::string> page) {
                    done(page ? parse_video_page(*page, trimmed, video, thumbs) : std::vector<VideoResult>{});
                  });
}

}  // namespace tovren::search
