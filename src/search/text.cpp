// Text helpers: query encoding, markup to text, UTF-8 decoding and truncation, lower-casing.
#include <unicode/bytestream.h>
#include <unicode/casemap.h>

#include "search/search.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::search {
namespace {

// Returned by next_scalar for malformed bytes. It lies above U+10FFFF, so it never equals a
// decoded scalar, and is_white_space is false for it, so clean_text copies invalid bytes through
// unchanged.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the scalar value at `i` and advances past it; kInvalid (advancing one byte) for a
// byte that does not start a well-formed sequence.
char32_t next_scalar(std::string_view s, std::size_t& i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // Continuation bytes that follow the lead byte: C2–DF take one, E0–EF two, F0–F4 three. C0, C1,
  // F5–FF and a stray continuation byte (80–BF) get 0 and are rejected below.
  std::size_t need = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F for two-byte forms, 0x0F for three and
  // 0x07 for four. For example, 0xE2 & 0x0F = 2.
  char32_t cp = c & (0x3F >> need);
  unsigned char lo = 0x80, hi = 0xBF;
  // These narrowed ranges apply only to the first continuation byte. E0 and F0 exclude overlong
  // forms, ED excludes the UTF-16 surrogates, and F4 excludes values above U+10FFFF. The loop
  // resets the range to 80–BF after that byte.
  if (c == 0xE0) lo = 0xA0;
  if (c == 0xED) hi = 0x9F;
  if (c == 0xF0) lo = 0x90;
  if (c == 0xF4) hi = 0x8F;
  if (need == 0) {
    ++i;
    return kInvalid;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need; ++k, ++j) {
    if (j >= s.size() || b(j) < lo || b(j) > hi) {
      // A maximal subpart ends here: the valid prefix is replaced as one unit.
      i = j;
      return kInvalid;
    }
    // Worked example: E2 82 AC gives cp 2, then (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
    cp = (cp << 6) | (b(j) & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  i = j;
  return cp;
}

bool is_white_space(char32_t c) {
  // Covers tab through carriage return, space, NEL, no-break space, and the Unicode space
  // separators together with the line and paragraph separators.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  // Copies the text before each match, then the replacement, and resumes after the match, so
  // inserted text is never rescanned: one pass turns "&amp;amp;" into "&amp;".
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  // With a non-empty `from`, pos stays 0 only when nothing matched; `s` is then left as it was and
  // no copy is made.
  if (pos == 0) return;
  out.append(s, pos);
  s = std::move(out);
}

}  // namespace

std::string_view trim(std::string_view text) { return tovren::text::trim_unicode_space(text); }

EncodedQuery encode_query(std::string_view query) {
  EncodedQuery q;
  q.trimmed = std::string(trim(query));
  q.encoded = url::form_urlencoded_byte_serialize(q.trimmed);
  return q;
}

std::string clean_text(std::string_view markup) {
  // 1. Strip tags. "<" and ">" never occur inside a multi-byte UTF-8 sequence, so bytes do.
  std::string text;
  text.reserve(markup.size());
  // Everything from a '<' to the next '>' is dropped, and that '>' becomes a space so words on
  // either side do not merge: "a<br>b" → "a b". A '>' outside any tag also becomes a space.
  bool in_tag = false;
  for (char c : markup) {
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
  if (text.find('&') != std::string::npos) {
    for (auto [from, to] : kEntities) replace_all(text, from, to);
  }
  // 3. Collapse white space.
  std::string out;
  out.reserve(text.size());
  // Set by white space once some text has been written. A whole run of white space then yields one
  // space before the next visible character, while leading and trailing runs yield nothing: " a \t
  // b " → "a b".
  bool pending_blank = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t start = i;
    // next_scalar advances `i`, and the bytes from start to i are appended as they were, so
    // characters keep their original encoding.
    if (is_white_space(next_scalar(text, i))) {
      pending_blank = !out.empty();
      continue;
    }
    if (pending_blank) out.push_back(' ');
    pending_blank = false;
    out.append(text, start, i - start);
  }
  return out;
}

std::optional<std::string> extract_tag(std::string_view markup, std::string_view tag) {
  // `open` has no '>', so it also matches a tag that carries attributes, as well as any tag whose
  // name merely begins with `tag`.
  std::string open = "<" + std::string(tag);
  std::string close = "</" + std::string(tag) + ">";
  std::size_t at = markup.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t gt = markup.find('>', at);
  if (gt == std::string_view::npos) return std::nullopt;
  std::size_t end = markup.find(close, gt + 1);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view content = trim(markup.substr(gt + 1, end - gt - 1));
  constexpr std::string_view kCdataOpen = "<![CDATA[", kCdataClose = "]]>";
  while (content.substr(0, kCdataOpen.size()) == kCdataOpen) content.remove_prefix(kCdataOpen.size());
  while (content.size() >= kCdataClose.size() && content.substr(content.size() - kCdataClose.size()) == kCdataClose)
    content.remove_suffix(kCdataClose.size());
  return clean_text(trim(content));
}

// Counts scalars, with each malformed run counted as one, and returns a prefix view of `text` that
// lives only as long as `text`. Example: "héllo" with n = 2 → "hé", which is 3 bytes.
std::string_view truncate_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) next_scalar(text, i);
  return text.substr(0, i);
}

std::string decode_utf8_lossy(std::string_view bytes) { return tovren::text::to_utf8_lossy(bytes); }

std::string to_lower(std::string_view text) {
  bool ascii = true;
  for (char c : text) ascii &= static_cast<unsigned char>(c) < 0x80;
  // Pure ASCII skips ICU entirely and maps only A–Z.
  if (ascii) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  // The empty locale string selects ICU's root locale. If mapping fails, the input is returned
  // unchanged.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                            status);
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

}  // namespace tovren::search
