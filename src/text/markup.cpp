// Markup to plain text, and lower-casing.
#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include <utility>

#include "text/text.hpp"

namespace tovren::text {
namespace {

// Builds the result in a second buffer from the text between hits plus the replacement for each
// hit; scanning resumes after each hit, so inserted text is not rescanned in the same call.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  // No hit leaves pos at 0, so s stays as it was and nothing is copied.
  if (pos == 0) return;
  out.append(s, pos);
  s = std::move(out);
}

}  // namespace

std::string clean_text(std::string_view markup) {
  // 1. Strip tags. "<" and ">" never occur inside a multi-byte UTF-8 sequence, so bytes do.
  std::string text;
  text.reserve(markup.size());
  bool in_tag = false;
  for (char c : markup) {
    // Everything from "<" to the next ">" is dropped and that ">" leaves a blank, so "a<br>b"
    // gives "a b", not "ab"; a stray ">" outside a tag also becomes a blank.
    if (in_tag) {
      if (c == '>') {
        in_tag = false;
        text.push_back(' ');
      }
    } else if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      text.push_back(' ');
    } else {
      text.push_back(c);
    }
  }
  // 2. Entities, one replace-all each, in this order ("&amp;lt;" thus ends as "<").
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&amp;", "&"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&nbsp;", " "},
  };
  // Every entity starts with "&", so text without one skips all seven passes.
  if (text.find('&') != std::string::npos) {
    for (auto [from, to] : kEntities) replace_all(text, from, to);
  }
  // 3. Collapse white space.
  std::string out;
  out.reserve(text.size());
  bool pending_blank = false;
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t space = unicode_space_at(text, i); space != 0) {
      // A run of spaces only marks a blank as owed, written before the next non-space character
      // and never at the start, so "  a \t b  " gives "a b".
      pending_blank = !out.empty();
      i += space;
      continue;
    }
    // A whole sequence or ill-formed subpart is copied as one unit, so characters are never split
    // and ill-formed bytes pass through unchanged.
    const std::size_t n = scalar_length_at(text, i);
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    out.append(text, i, n);
    i += n;
  }
  return out;
}

std::optional<std::string> extract_tag(std::string_view markup, std::string_view tag) {
  std::string open = "<" + std::string(tag);
  std::string close = "</" + std::string(tag) + ">";
  // A prefix match, so tag "a" also finds "<abbr"; content runs from the first ">" after it to the
  // first close tag.
  std::size_t at = markup.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t gt = markup.find('>', at);
  if (gt == std::string_view::npos) return std::nullopt;
  std::size_t end = markup.find(close, gt + 1);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view content = trim_unicode_space(markup.substr(gt + 1, end - gt - 1));
  constexpr std::string_view kCdataOpen = "<![CDATA[", kCdataClose = "]]>";
  while (content.starts_with(kCdataOpen)) content.remove_prefix(kCdataOpen.size());
  while (content.ends_with(kCdataClose)) content.remove_suffix(kCdataClose.size());
  // For "<t> <![CDATA[x &amp; y]]> </t>" the markers go after the first trim, then clean_text
  // decodes the entity, giving "x & y".
  return clean_text(trim_unicode_space(content));
}

std::optional<std::string> lowercase_if_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      i += 1;
    } else if (text.compare(i, 3, "\xE2\x84\xAA") == 0) {  // KELVIN SIGN
      out.push_back('k');
      i += 3;
    } else {
      // Any other non-ASCII byte, a cut-off KELVIN SIGN included, makes the whole call return
      // nullopt.
      return std::nullopt;
    }
  }
  return out;
}

std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // Root locale and no options; the sink appends to out, starting with room for text.size() bytes.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  // On an ICU error the input comes back unchanged instead of a partial result.
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

}  // namespace tovren::text
