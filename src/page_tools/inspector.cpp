// The page inspector: fetch once, then a handful of linear passes over the raw markup.
#include <array>
#include <chrono>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "page_tools/page_tools.hpp"

namespace tovren::page_tools {
namespace {

constexpr std::uint64_t kWordsPerMinute = 220;

bool at(std::string_view text, std::size_t i, std::string_view what) {
  return text.compare(i, what.size(), what) == 0;
}

// Position of the next `c` at or after `from`, or npos. Tags and the gaps between them are
// short, so an inline 16-byte scan beats a library call per search.
std::size_t find_byte(std::string_view text, char c, std::size_t from) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    if (const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(v, needle)); bits != 0)
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
  }
#endif
  return text.find(c, from);
}

// Set bits of a 16-bit mask, inline: without a POPCNT target the builtin is a library call.
constexpr std::uint32_t bit_count16(std::uint32_t x) {
  x = x - ((x >> 1) & 0x5555);
  x = (x & 0x3333) + ((x >> 2) & 0x3333);
  x = (x + (x >> 4)) & 0x0F0F;
  return (x + (x >> 8)) & 0x1F;
}

// Length of the Unicode white-space character encoded at text[i], or 0. Raw bytes are fine:
// the multi-byte white-space characters start with lead bytes, which no invalid sequence
// before them can swallow.
std::size_t white_space_at(std::string_view text, std::size_t i) {
  switch (static_cast<unsigned char>(text[i])) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
      return 1;
    case 0xC2:  // U+0085, U+00A0
      return at(text, i, "\xC2\x85") || at(text, i, "\xC2\xA0") ? 2 : 0;
    case 0xE1:  // U+1680
      return at(text, i, "\xE1\x9A\x80") ? 3 : 0;
    case 0xE2: {  // U+2000..U+200A, U+2028, U+2029, U+202F, U+205F
      if (i + 2 >= text.size()) return 0;
      auto b1 = static_cast<unsigned char>(text[i + 1]), b2 = static_cast<unsigned char>(text[i + 2]);
      if (b1 == 0x80 && (b2 <= 0x8A && b2 >= 0x80)) return 3;
      if (b1 == 0x80 && (b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
      if (b1 == 0x81 && b2 == 0x9F) return 3;
      return 0;
    }
    case 0xE3:  // U+3000
      return at(text, i, "\xE3\x80\x80") ? 3 : 0;
    default:
      return 0;
  }
}

}  // namespace

// One pass over the raw bytes, building neither the decoded nor the cleaned text. Tag
// stripping makes every tag a blank and an unmatched "<" the end. Of the decoded entities
// only "&nbsp;" is white space, and since "&amp;" is decoded first, "&amp;nbsp;" becomes one
// too; no other entity turns into or out of white space. Invalid bytes decode to U+FFFD,
// which is not white space either.

std::uint64_t count_page_words(std::string_view body) {
  // Per byte: 0 ASCII white space, 1 part of a word, 2 needs a closer look (tags, entities,
  // lead bytes of multi-byte white space).
  enum : std::uint8_t { kSpace, kWord, kSpecial };
  static constexpr auto kClass = [] {
    std::array<std::uint8_t, 256> cls{};
    cls.fill(kWord);
    for (int b : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) cls[b] = kSpace;
    for (int b : {int{'<'}, int{'>'}, int{'&'}, 0xC2, 0xE1, 0xE2, 0xE3}) cls[b] = kSpecial;
    return cls;
  }();
  std::uint64_t words = 0;
  std::uint32_t in_word = 0;
  std::size_t i = 0;
  const std::size_t n = body.size();
  const char* const data = body.data();
  while (i < n) {
    // The plain bytes before the next special one: words are counted as the starts of runs
    // of word bytes, 16 bytes at a time where the vector unit allows, else one by one (word
    // starts come too often for a branch per byte to predict).
    std::size_t plain = 0;
#if defined(__SSE2__)
    if (i + 16 <= n) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const auto eq = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
      const __m128i special = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(eq('<'), eq('>')), _mm_or_si128(eq('&'), eq('\xC2'))),
          _mm_or_si128(_mm_or_si128(eq('\xE1'), eq('\xE2')), eq('\xE3')));
      // 0x09..0x0D: (byte - 9) <= 4 as unsigned.
      const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(9));
      const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted);
      const auto special_bits = static_cast<std::uint32_t>(_mm_movemask_epi8(special));
      const auto space_bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, eq(' '))));
      plain = special_bits ? static_cast<std::size_t>(__builtin_ctz(special_bits)) : 16;
      if (plain > 0) {
        const std::uint32_t mask = (1u << plain) - 1;
        const std::uint32_t word_bits = ~space_bits & mask;
        words += bit_count16(word_bits & ~((word_bits << 1) | in_word) & mask);
        in_word = (word_bits >> (plain - 1)) & 1;
        i += plain;
      }
    } else
#endif
    {
      for (std::uint8_t cls; i < n && (cls = kClass[static_cast<unsigned char>(data[i])]) != kSpecial; ++i, ++plain) {
        words += cls & ~in_word;
        in_word = cls;
      }
    }
    if (i >= n || kClass[static_cast<unsigned char>(data[i])] != kSpecial) continue;

    std::size_t blank = 0;
    const char c = data[i];
    if (c == '<') {
      auto close = find_byte(body, '>', i + 1);
      if (close == std::string_view::npos) break;
      blank = close + 1 - i;
    } else if (c == '>') {
      blank = 1;
    } else if (c == '&') {
      blank = at(body, i, "&nbsp;") ? 6 : at(body, i, "&amp;nbsp;") ? 10 : 0;
    } else {
      blank = white_space_at(body, i);
    }
    if (blank > 0) {
      in_word = 0;
      i += blank;
    } else {
      words += 1 & ~in_word;
      in_word = 1;
      ++i;
    }
  }
  return words;
}

namespace {

// What the inspector looks for at a "<", gathered in one walk over the "<" of the page.
// None of these markers can overlap itself, so counting every position is the same as
// counting the non-overlapping matches of a search.
struct Markers {
  static constexpr std::size_t kHeadingPieces = 4;
  std::uint64_t links = 0;    // "<a "
  std::uint64_t scripts = 0;  // "<script"
  // The first five starts of "<h1" and of "<h2": four pieces and where the fourth ends.
  std::vector<std::size_t> h1, h2;
};

Markers scan_markers(std::string_view body) {
  Markers m;
  const char* const begin = body.data();
  const char* const end = begin + body.size();
  for (std::size_t at = find_byte(body, '<', 0); at != std::string_view::npos; at = find_byte(body, '<', at + 1)) {
    const char* const p = begin + at;
    const std::size_t rest = end - p;
    if (rest < 3) break;
    if (p[1] == 'a' && p[2] == ' ') {
      ++m.links;
    } else if (p[1] == 's' && rest >= 7 && std::memcmp(p, "<script", 7) == 0) {
      ++m.scripts;
    } else if (p[1] == 'h' && (p[2] == '1' || p[2] == '2')) {
      auto& starts = p[2] == '1' ? m.h1 : m.h2;
      if (starts.size() <= Markers::kHeadingPieces) starts.push_back(at);
    }
  }
  return m;
}

// The headings of one level, from the starts of "<name": the text after each of the first
// four up to the next one, then from its first ">" to "</name>"; kept when 1 to 89 bytes
// once cleaned.
void collect_headings(std::string_view body, const std::vector<std::size_t>& starts, std::string_view name,
                      std::vector<std::string>& out) {
  const std::string close = "</" + std::string(name) + ">";
  for (std::size_t k = 0; k < starts.size() && k < Markers::kHeadingPieces; ++k) {
    const std::size_t from = starts[k] + 1 + name.size();
    const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : body.size();
    std::string_view text = body.substr(from, to - from);
    auto gt = text.find('>');
    if (gt == std::string_view::npos) continue;
    auto end = text.find(close, gt + 1);
    if (end == std::string_view::npos) continue;
    std::string heading = search::clean_text(search::decode_utf8_lossy(text.substr(gt + 1, end - gt - 1)));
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
  return search::extract_tag(search::decode_utf8_lossy(body.substr(open, close + 8 - open)), "title");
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
  const Markers m = scan_markers(body);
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
  const Markers m = scan_markers(body);
  p.links_count = m.links;
  p.scripts_count = m.scripts;
  collect_headings(body, m.h1, "h1", p.headings);
  collect_headings(body, m.h2, "h2", p.headings);
  // Only tags are removed, so script and style contents count as words too.
  p.word_count = count_page_words(body);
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
    done(inspect_html(url, response->body, latency));
  });
}

}  // namespace tovren::page_tools
