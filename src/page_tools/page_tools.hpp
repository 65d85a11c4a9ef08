// Page tools: a quick native profile of a page (without running it) and the cookie-less raw
// fetch behind the ghost view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "net/net.hpp"

namespace tovren::page_tools {

// Most bytes of a page read by the inspector and the ghost fetch: reading stops there and
// what came first is used. It holds the ghost fetch's whole cut even at four bytes a character.
inline constexpr std::size_t kPageBodyLimit = std::size_t{8} << 20;

// ---- Page inspector ----

struct PageInspection {
  std::string url;  // as asked for, not where redirects ended
  std::string title;
  std::uint64_t latency_ms = 0;
  std::uint64_t word_count = 0;
  std::string reading_time;
  std::vector<std::string> headings;
  std::uint64_t links_count = 0;
  std::uint64_t scripts_count = 0;
  bool is_https = false;
  std::string summary;

  [[nodiscard]] Json to_json() const;
};

// Profiles a page body (raw bytes; invalid UTF-8 reads as U+FFFD) with plain substring
// searches and the markup helpers; no HTML parser.
[[nodiscard]] PageInspection inspect_html(std::string_view url, std::string_view body, std::uint64_t latency_ms);

// The number of white-space-separated words in the page's text with its tags removed and its
// entities decoded (the cleaned text), without building that text.
[[nodiscard]] std::uint64_t count_page_words(std::string_view body);

// Up to four first-level headings, then up to four second-level ones, cleaned.
[[nodiscard]] std::vector<std::string> page_headings(std::string_view body);

// Fetches `url` as given (5 s for the whole exchange) and profiles what came back, whatever
// the status; of a longer page, its first kPageBodyLimit bytes. `done` runs once, on the client's I/O thread. Fails
// with "Fetch failed: ...".
void inspect_page(net::HttpClient& http, std::string url, std::function<void(Result<PageInspection>)> done);

// ---- Ghost fetch ----

// Longest `html` handed back, in characters.
inline constexpr std::size_t kGhostHtmlLimit = 2'000'000;

struct GhostFetchResult {
  std::string final_url;
  std::string html;
  std::uint64_t cookies_dropped = 0;
  std::uint64_t latency_ms = 0;

  [[nodiscard]] Json to_json() const;
};

// Fetches `url` as given with "DNT: 1" and no cookies (7 s for the whole exchange), reading
// at most kPageBodyLimit bytes of the body.
// `done` runs once, on the client's I/O thread. Fails with "Ghost fetch failed: ...".
void ghost_fetch(net::HttpClient& http, std::string url, std::function<void(Result<GhostFetchResult>)> done);

}  // namespace tovren::page_tools
