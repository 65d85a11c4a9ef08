// The page inspector: fetch once, then one pass over the raw markup and a search for the title.
#include <chrono>
#include <vector>

#include "page_tools/page_scan.hpp"
#include "page_tools/page_tools.hpp"
#include "text/text.hpp"

namespace tovren::page_tools {
namespace {

constexpr std::uint64_t kWordsPerMinute = 220;

// The headings of one level, from the starts of "<name": the text after each of the first
// four up to the next one, then from its first ">" to "</name>"; kept when 1 to 89 bytes
// once cleaned.
void collect_headings(std::string_view body, const std::vector<std::size_t>& starts, std::string_view name,
                      std::vector<std::string>& out) {
  const std::string close = "</" + std::string(name) + ">";
  for (std::size_t k = 0; k < starts.size() && k < PageScan::kHeadingPieces; ++k) {
    const std::size_t from = starts[k] + 1 + name.size();
    const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : body.size();
    std::string_view region = body.substr(from, to - from);
    auto gt = region.find('>');
    if (gt == std::string_view::npos) continue;
    auto end = region.find(close, gt + 1);
    if (end == std::string_view::npos) continue;
    std::string heading = text::clean_text(text::to_utf8_lossy(region.substr(gt + 1, end - gt - 1)));
    if (!heading.empty() && heading.size() < 90) out.push_back(std::move(heading));
  }
}

// The title element's cleaned text. The searches are ASCII, so they find the same element in
// the raw bytes as in the decoded text; only that element is decoded.
std::optional<std::string> page_title(std::string_view body) {
  auto open = body.find("<title");
  if (open == std::string_view::npos) return std::nullopt;
  auto gt = body.find('>', open);
  if (gt == std::string_view::npos) return std::nullopt;
  auto close = body.find("</title>", gt + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return text::extract_tag(text::to_utf8_lossy(body.substr(open, close + 8 - open)), "title");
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
  const PageScan m = scan_page(body, true);
  std::vector<std::string> headings;
  collect_headings(body, m.h1, "h1", headings);
  collect_headings(body, m.h2, "h2", headings);
  return headings;
}

PageInspection inspect_html(std::string_view url, std::string_view body, std::uint64_t latency_ms) {
  PageInspection p;
  p.url = std::string(url);
  // Exactly as typed: "HTTPS://" or a leading blank is not counted as HTTPS.
  p.is_https = url.starts_with("https://");
  p.latency_ms = latency_ms;
  // An empty title element gives an empty title; only a missing one falls back to the URL.
  p.title = page_title(body).value_or(std::string(url));
  const PageScan m = scan_page(body, true);
  p.links_count = m.links;
  p.scripts_count = m.scripts;
  collect_headings(body, m.h1, "h1", p.headings);
  collect_headings(body, m.h2, "h2", p.headings);
  // Only tags are removed, so script and style contents count as words too.
  p.word_count = m.words;
  std::uint64_t minutes = (p.word_count + kWordsPerMinute - 1) / kWordsPerMinute;
  p.reading_time = std::to_string(minutes < 1 ? 1 : minutes) + " min";
  p.summary = "Native Keelstone inspector analyzed \"" + p.title + "\" in " + std::to_string(p.latency_ms) +
              " ms \u2022 " + std::to_string(p.word_count) + " words \u2022 " + std::to_string(p.links_count) +
              " links \u2022 " + std::to_string(p.scripts_count) +
              " script tags \u2022 Transport: " + (p.is_https ? "HTTPS Encrypted" : "Unencrypted HTTP") + ".";
  return p;
}

void inspect_page(net::HttpClient& http, std::string url, std::function<void(Result<PageInspection>)> done) {
  const auto started = std::chrono::steady_clock::now();
  net::HttpRequest request;
  request.url = url;
  request.timeout = std::chrono::seconds(5);
  request.max_body = kPageBodyLimit;
  request.overflow = net::HttpRequest::Overflow::kKeepPrefix;
  http.send(std::move(request),
            [url = std::move(url), started, done = std::move(done)](Result<net::HttpResponse> response) {
              if (!response) return done(Error{"Fetch failed: " + response.error()});
              const std::uint64_t latency = elapsed_ms(started);
              // A body that could not be read in full is inspected as an empty page.
              if (response->body_error) return done(inspect_html(url, "", latency));
              done(inspect_html(url, response->body, latency));
            });
}

}  // namespace tovren::page_tools
