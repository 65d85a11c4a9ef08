// The page inspector: fetch once, then a handful of linear passes over the raw markup.
#include <chrono>

#include "page_tools/page_tools.hpp"

namespace tovren::page_tools {
namespace {

constexpr std::uint64_t kWordsPerMinute = 220;

std::uint64_t count_occurrences(std::string_view haystack, std::string_view needle) {
  std::uint64_t n = 0;
  for (auto pos = haystack.find(needle); pos != std::string_view::npos;
       pos = haystack.find(needle, pos + needle.size()))
    ++n;
  return n;
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Words separated by Unicode white space in UTF-8 text.
std::uint64_t count_words(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word = false;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = c;
    std::size_t len = 1;
    if (c >= 0x80) {
      len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (i + len > text.size()) len = text.size() - i;
      cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    bool space = is_white_space(cp);
    if (!space && !in_word) ++words;
    in_word = !space;
    i += len;
  }
  return words;
}

// The headings of one level: the text after each of the first four "<name" up to the next
// "<name", then from its first ">" to "</name>"; kept when 1 to 89 bytes once cleaned.
void collect_headings(std::string_view body, std::string_view name, std::vector<std::string>& out) {
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  auto start = body.find(open);
  for (int piece = 0; piece < 4 && start != std::string_view::npos; ++piece) {
    auto from = start + open.size();
    auto next = body.find(open, from);
    std::string_view text = body.substr(from, next == std::string_view::npos ? std::string_view::npos : next - from);
    start = next;

    auto gt = text.find('>');
    if (gt == std::string_view::npos) continue;
    auto end = text.find(close, gt + 1);
    if (end == std::string_view::npos) continue;
    std::string heading = search::clean_text(text.substr(gt + 1, end - gt - 1));
    if (!heading.empty() && heading.size() < 90) out.push_back(std::move(heading));
  }
}

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

Json PageInspection::to_json() const {
  Json j;
  j["url"] = url;
  j["title"] = title;
  j["latencyMs"] = latency_ms;
  j["wordCount"] = word_count;
  j["readingTime"] = reading_time;
  j["headings"] = headings;
  j["linksCount"] = links_count;
  j["scriptsCount"] = scripts_count;
  j["isHttps"] = is_https;
  j["summary"] = summary;
  return j;
}

std::vector<std::string> page_headings(std::string_view body) {
  std::vector<std::string> headings;
  collect_headings(body, "h1", headings);
  collect_headings(body, "h2", headings);
  return headings;
}

PageInspection inspect_html(std::string_view url, std::string_view body, std::uint64_t latency_ms) {
  PageInspection p;
  p.url = std::string(url);
  // Exactly as typed: "HTTPS://" or a leading blank is not counted as HTTPS.
  p.is_https = url.starts_with("https://");
  p.latency_ms = latency_ms;
  // An empty title element gives an empty title; only a missing one falls back to the URL.
  p.title = search::extract_tag(body, "title").value_or(std::string(url));
  p.links_count = count_occurrences(body, "<a ");
  p.scripts_count = count_occurrences(body, "<script");
  p.headings = page_headings(body);
  // Only tags are removed, so script and style contents count as words too.
  p.word_count = count_words(search::clean_text(body));
  std::uint64_t minutes = (p.word_count + kWordsPerMinute - 1) / kWordsPerMinute;
  p.reading_time = std::to_string(minutes < 1 ? 1 : minutes) + " min";
  p.summary = "Native Keelstone inspector analyzed \"" + p.title + "\" in " + std::to_string(p.latency_ms) +
              " ms \u2022 " + std::to_string(p.word_count) + " words \u2022 " + std::to_string(p.links_count) +
              " links \u2022 " + std::to_string(p.scripts_count) + " script tags \u2022 Transport: " +
              (p.is_https ? "HTTPS Encrypted" : "Unencrypted HTTP") + ".";
  return p;
}

void inspect_page(search::HttpClient& http, std::string url, std::function<void(Result<PageInspection>)> done) {
  const auto started = std::chrono::steady_clock::now();
  search::HttpRequest request;
  request.url = url;
  request.timeout = std::chrono::seconds(5);
  http.send(std::move(request), [url = std::move(url), started, done = std::move(done)](
                                    Result<search::HttpResponse> response) {
    if (!response) return done(Error{"Fetch failed: " + response.error()});
    const std::uint64_t latency = elapsed_ms(started);
    // A body that could not be read in full is inspected as an empty page.
    if (response->body_error) return done(inspect_html(url, "", latency));
    done(inspect_html(url, search::decode_utf8_lossy(response->body), latency));
  });
}

}  // namespace tovren::page_tools
