// The basic URL parser (URL Standard §concept-basic-url-parser), without state
// override since Url values are immutable.
//
// The parser works on bytes of well-formed UTF-8: every character it branches on is ASCII, and
// every non-ASCII byte is in every percent-encode set, so encoding a code point byte by byte gives
// the same result as encoding it whole. Input that is not well-formed UTF-8 is first rewritten
// with U+FFFD for each bad sequence.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "url/builder.hpp"
#include "url/encoding.hpp"
#include "url/host.hpp"
#include "url/url.hpp"

namespace tovren::url {

using detail::ascii_lower;
using detail::classify_scheme;
using detail::default_port;
using detail::is_ascii_alpha;
using detail::is_ascii_digit;
using detail::is_normalized_windows_drive_letter;
using detail::is_windows_drive_letter;
using detail::SchemeKind;
using detail::starts_with_windows_drive_letter;
using State = detail::ParserState;

namespace {

// Sentinel for "past the end". Real characters are read as unsigned char values 0 to 255, so -1
// can never collide with a byte.
constexpr int kEof = -1;

// Matches "." or "%2e". OR-ing with 0x20 folds 'E' to 'e', so "%2E" matches too.
bool is_single_dot_segment(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

// "..", ".%2e", "%2e." and "%2e%2e", case-insensitively.
bool is_double_dot_segment(std::string_view s) {
  // Consumes one dot form at index i, either "." or "%2e" in any case, and advances i past it.
  // Returns false without moving i when neither form is there.
  auto dot_at = [&](std::size_t& i) {
    if (i < s.size() && s[i] == '.') {
      i += 1;
      return true;
    }
    if (i + 3 <= s.size() && s[i] == '%' && s[i + 1] == '2' && (s[i + 2] | 0x20) == 'e') {
      i += 3;
      return true;
    }
    return false;
  };
  // The shortest form, "..", is 2 bytes and the longest, "%2e%2e", is 6. Anything outside that
  // range is rejected before scanning.
  if (s.size() < 2 || s.size() > 6) return false;
  std::size_t i = 0;
  // The two calls run left to right. The i == size check rejects trailing bytes, so "..x" or
  // ".%2ez" is not a double dot.
  return dot_at(i) && dot_at(i) && i == s.size();
}

// Delimiters the states stop at, one bit each, so that the states can skip over runs of
// ordinary bytes with one table lookup per byte.
enum Stop : std::uint8_t {
  // Each delimiter has its own bit, so callers OR several together into one mask for skip_to_stop
  // or make_actions.
  kStopSlash = 1,
  kStopQuestion = 2,
  kStopHash = 4,
  kStopBackslash = 8,
  kStopColon = 16,
  kStopBracket = 32,
  kStopAt = 64,
  kStopSpace = 128,
};

// '[' and ']' share one bit. The host state looks at the byte itself to tell opening from closing.
constexpr std::array<std::uint8_t, 256> make_stop_table() {
  std::array<std::uint8_t, 256> t{};
  t['/'] = kStopSlash;
  t['?'] = kStopQuestion;
  t['#'] = kStopHash;
  t['\\'] = kStopBackslash;
  t[':'] = kStopColon;
  t['['] = kStopBracket;
  t[']'] = kStopBracket;
  t['@'] = kStopAt;
  t[' '] = kStopSpace;
  return t;
}
constexpr std::array<std::uint8_t, 256> kStopTable = make_stop_table();

// Returns the index of the first byte in the mask, or n when none is found before the end.
inline std::ptrdiff_t skip_to_stop(const char* s, std::ptrdiff_t p, std::ptrdiff_t n, std::uint8_t stops) {
  while (p < n && !(kStopTable[static_cast<unsigned char>(s[p])] & stops)) ++p;
  return p;
}

// What the path, query and opaque-path states do with each byte: copy it, percent-encode it, or
// stop there. One table per state and scheme kind, so the inner loop is a single lookup.
enum : std::uint8_t { kCopy = 0, kEncode = 1, kEnd = 2 };
using ByteActions = std::array<std::uint8_t, 256>;

// A stop takes precedence over encoding. A byte in both the stop mask and the encode set becomes
// kEnd, so the state sees the delimiter instead of an escaped copy.
constexpr ByteActions make_actions(EncodeSet set, std::uint8_t stops) {
  ByteActions t{};
  for (unsigned c = 0; c < 256; ++c) {
    t[c] = (kStopTable[c] & stops) ? kEnd : (detail::kEncodeTable[c] & detail::set_bit(set)) ? kEncode : kCopy;
  }
  return t;
}

// Backslash ends a segment only for special schemes. Non-special paths copy or encode it like any
// other byte.
constexpr ByteActions kSpecialPathActions =
    make_actions(EncodeSet::kPath, kStopSlash | kStopQuestion | kStopHash | kStopBackslash);
constexpr ByteActions kPathActions = make_actions(EncodeSet::kPath, kStopSlash | kStopQuestion | kStopHash);
constexpr ByteActions kSpecialQueryActions = make_actions(EncodeSet::kSpecialQuery, kStopHash);
constexpr ByteActions kQueryActions = make_actions(EncodeSet::kQuery, kStopHash);
// Space stops the opaque-path copy so the state can decide between " " and "%20" by looking at the
// next byte.
constexpr ByteActions kOpaquePathActions = make_actions(EncodeSet::kC0Control, kStopQuestion | kStopHash | kStopSpace);

// Appends s[p, n) to `out` up to the first kEnd byte, percent-encoding the kEncode ones; returns
// where it stopped.
std::ptrdiff_t append_encoded_until(std::string& out, const char* s, std::ptrdiff_t p, std::ptrdiff_t n,
                                    const ByteActions& actions) {
  // Each round copies a maximal run of kCopy bytes in one append. It then either stops at a kEnd
  // byte, leaving p on it, or percent-encodes that single byte and continues.
  while (p < n) {
    const std::ptrdiff_t run = p;
    while (p < n && actions[static_cast<unsigned char>(s[p])] == kCopy) ++p;
    out.append(s + run, static_cast<std::size_t>(p - run));
    if (p == n || actions[static_cast<unsigned char>(s[p])] == kEnd) break;
    detail::append_percent_byte(out, static_cast<unsigned char>(s[p++]));
  }
  return p;
}

// True when `in` has a tab, newline or non-ASCII byte. Eight bytes at a time: a word with no
// byte >= 0x80 and no byte < 0x0E cannot have one; words that might are checked byte by byte.
bool needs_cleaning(std::string_view in) {
  // The word loop only breaks on a suspicious word. The byte loop then scans from there to the
  // end, so everything after the break point is still checked exactly.
  const char* p = in.data();
  const std::size_t n = in.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x;
    std::memcpy(&x, p + i, 8);
    // x sets the high bit of any byte >= 0x80. (x - 0x0E...) & ~x sets it for bytes below 0x0E,
    // which includes tab (0x09), LF (0x0A) and CR (0x0D). Borrows can cause false alarms, but
    // those only fall back to the exact byte loop.
    if (((x | ((x - 0x0E0E0E0E0E0E0E0EULL) & ~x)) & 0x8080808080808080ULL) != 0) break;
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (c >= 0x80 || c == '\t' || c == '\n' || c == '\r') return true;
  }
  return false;
}

// The code points allowed after the first letter of a scheme.
bool is_scheme_char(unsigned char c) {
  return is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

}  // namespace

// URL Standard §concept-basic-url-parser
const char* UrlBuilder::run(std::string_view in, const Url* base) {
  // Positions are signed because states step p back to -1 before the loop's ++p.
  const char* const s = in.data();
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(in.size());
  const bool base_is_file = base != nullptr && base->scheme() == "file";
  State state = State::kSchemeStart;
  std::ptrdiff_t p = 0;
  // The standard's "buffer" in the authority, host and file host states is always a run of the
  // input; keep only where it starts.
  std::ptrdiff_t buf_start = 0;
  // These flags and the port accumulator carry state across iterations of the authority, host and
  // port states.
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  std::uint32_t port_value = 0;
  bool port_has_digits = false;
  // In the path state the buffer is written straight into path_ after a "/"; this is where
  // that "/" is, or -1 between segments.
  std::ptrdiff_t seg_start = -1;

  // Backslash ends the authority only for special schemes. For others it stays part of the
  // authority.
  auto is_authority_end = [&](int c) {
    return c == kEof || c == '/' || c == '?' || c == '#' || (c == '\\' && special());
  };

  // Each pass handles c at p, then increments p. A state that wants the same character seen again
  // by its successor does --p first. EOF is delivered as c == kEof once p reaches n. The loop ends
  // after a state handles EOF without stepping back.
  for (;;) {
    const int c = p < n ? static_cast<unsigned char>(s[p]) : kEof;
    switch (state) {
      case State::kSchemeStart:
        if (c != kEof && is_ascii_alpha(static_cast<unsigned char>(c))) {
          scheme_.push_back(ascii_lower(static_cast<char>(c)));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          // At p == 0 this makes p -1, so kNoScheme sees the first character again.
          --p;
        }
        break;

      case State::kScheme:
        if (c != kEof && is_scheme_char(static_cast<unsigned char>(c))) {
          // Consumes the whole run of scheme characters at once. p = q - 1 lands the loop's ++p on
          // the first byte that is not a scheme character.
          std::ptrdiff_t q = p;
          while (q < n && is_scheme_char(static_cast<unsigned char>(s[q]))) scheme_.push_back(ascii_lower(s[q++]));
          p = q - 1;
        } else if (c == ':') {
          // The scheme is now complete, so its kind is fixed here and special() becomes
          // meaningful.
          kind_ = classify_scheme(scheme_);
          if (kind_ == SchemeKind::kFile) {
            state = State::kFile;
          } else if (special() && base != nullptr && base->scheme() == scheme_) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (special()) {
            state = State::kSpecialAuthoritySlashes;
          } else if (p + 1 < n && s[p + 1] == '/') {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            opaque_path_ = true;
            state = State::kOpaquePath;
          }
        } else {
          // Not a scheme after all: start over from the first code point.
          scheme_.clear();
          state = State::kNoScheme;
          // Restarts at index 0 after the ++p: for example, "a b:c" fails the scheme check at the
          // space and is then reparsed as relative.
          p = -1;
        }
        break;

      case State::kNoScheme:
        if (base == nullptr) return "relative URL without a base";
        if (base->has_opaque_path()) {
          // Against a base with an opaque path, only a fragment-only input such as "#f" can
          // resolve; the base's path and query are kept.
          if (c != '#') return "relative URL against a base that cannot have one";
          set_scheme(base->scheme());
          path_.assign(base->pathname());
          opaque_path_ = true;
          copy_query(*base);
          start_fragment(state);
        } else if (!base_is_file) {
          state = State::kRelative;
          --p;
        } else {
          state = State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && p + 1 < n && s[p + 1] == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
          buf_start = p + 1;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        set_scheme(base->scheme());
        if (c == '/' || (special() && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          copy_authority(*base);
          path_.assign(base->pathname());
          copy_query(*base);
          if (c == '?') {
            start_query(state);
          } else if (c == '#') {
            start_fragment(state);
          } else if (c != kEof) {
            // The relative path replaces the base's query. shorten_path trims the copied base path
            // before the path state appends the input's segments.
            has_query_ = false;
            query_.clear();
            shorten_path();
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        if (special() && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
          buf_start = p + 1;
        } else {
          copy_authority(*base);
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        // Two slashes are skipped together. Otherwise the character is reread, and the
        // ignore-slashes state accepts any run of "/" or "\".
        if (c == '/' && p + 1 < n && s[p + 1] == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          // The authority buffer starts at the first character that is not a slash. --p lets the
          // authority state see that character.
          buf_start = p;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // A later '@' shows the previous one was part of the credentials. It is kept as "%40" in
          // the current field: "a@b@h" yields username "a%40b".
          if (at_sign_seen) (password_token_seen ? password_ : username_).append("%40");
          at_sign_seen = true;
          for (std::ptrdiff_t i = buf_start; i < p; ++i) {
            const auto ch = static_cast<unsigned char>(s[i]);
            // Only the first ':' of all the credential text separates username from password.
            // Later ones are written into the password like other bytes.
            if (ch == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            std::string& target = password_token_seen ? password_ : username_;
            if (detail::needs_encoding(ch, EncodeSet::kUserinfo)) {
              detail::append_percent_byte(target, ch);
            } else {
              target.push_back(static_cast<char>(ch));
            }
          }
          // The buffer restarts after each '@', so the last '@' decides where the host begins.
          buf_start = p + 1;
        } else if (is_authority_end(c)) {
          if (at_sign_seen && buf_start == p) return "credentials without a host";
          // Read the buffer again, this time as host and port.
          p = buf_start - 1;
          state = State::kHost;
        } else {
          // Skip ahead to the next character that matters here.
          p = skip_to_stop(s, p + 1, n,
                           kStopAt | kStopSlash | kStopQuestion | kStopHash | (special() ? kStopBackslash : 0)) -
              1;
        }
        break;

      case State::kHost:
        // A ':' between '[' and ']' belongs to an IPv6 address, not to the port.
        if (c == ':' && !inside_brackets) {
          if (buf_start == p) return "missing host";
          host_.clear();
          if (const char* err =
                  detail::parse_host(std::string_view(s + buf_start, static_cast<std::size_t>(p - buf_start)),
                                     !special(), host_, host_type_)) {
            return err;
          }
          state = State::kPort;
          port_value = 0;
          port_has_digits = false;
        } else if (is_authority_end(c)) {
          const std::string_view buffer(s + buf_start, static_cast<std::size_t>(p - buf_start));
          // Stepping back lets the path-start state see the delimiter that ended the host.
          --p;
          // Only special schemes need a host. An empty non-special host is parsed as opaque and
          // becomes HostType::kEmpty.
          if (special() && buffer.empty()) return "missing host";
          host_.clear();
          if (const char* err = detail::parse_host(buffer, !special(), host_, host_type_)) return err;
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          p = skip_to_stop(s, p + 1, n,
                           kStopColon | kStopBracket | kStopSlash | kStopQuestion | kStopHash |
                               (special() ? kStopBackslash : 0)) -
              1;
        }
        break;

      case State::kPort:
        if (c != kEof && is_ascii_digit(static_cast<unsigned char>(c))) {
          // Saturate: anything past 65535 fails anyway.
          port_value = port_value * 10 + static_cast<std::uint32_t>(c - '0');
          // Saturating at 65536 keeps port_value * 10 + 9 far below the uint32 limit. "99999" goes
          // 9, 99, 999, 9999, then 99999 is clamped to 65536 and rejected at the end.
          if (port_value > 65536) port_value = 65536;
          port_has_digits = true;
        } else if (is_authority_end(c)) {
          if (port_has_digits) {
            if (port_value > 65535) return "port out of range";
            port_ = static_cast<int>(port_value) == default_port(kind_) ? -1 : static_cast<std::int32_t>(port_value);
          }
          state = State::kPathStart;
          --p;
        } else {
          // Any other byte, as in "h:8a", makes the port invalid.
          return "invalid port";
        }
        break;

      case State::kFile:
        set_scheme("file");
        // The file state starts from an empty host. The base's host is copied only on the paths
        // below that keep it.
        host_type_ = HostType::kEmpty;
        host_.clear();
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base_is_file) {
          host_type_ = base->host_type();
          host_.assign(base->hostname());
          path_.assign(base->pathname());
          copy_query(*base);
          if (c == '?') {
            start_query(state);
          } else if (c == '#') {
            start_fragment(state);
          } else if (c != kEof) {
            has_query_ = false;
            query_.clear();
            // A relative input beginning with a drive letter, such as "D:/x", discards the whole
            // base path instead of trimming it.
            if (!starts_with_windows_drive_letter(in.substr(static_cast<std::size_t>(p)))) {
              shorten_path();
            } else {
              path_.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
          buf_start = p + 1;
        } else {
          if (base_is_file) {
            host_type_ = base->host_type();
            host_.assign(base->hostname());
            if (!starts_with_windows_drive_letter(in.substr(static_cast<std::size_t>(p)))) {
              // Keep the base's drive: "file:///C:/a" + "/b" is "file:///C:/b".
              const std::string_view base_path = base->pathname();
              const std::string_view first =
                  base_path.empty() ? std::string_view{} : base_path.substr(1, base_path.find('/', 1) - 1);
              if (is_normalized_windows_drive_letter(first)) {
                path_.push_back('/');
                path_.append(first);
              }
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        // Unlike the generic host state, a file host also ends at '\' and is never split at ':'.
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          const std::string_view buffer(s + buf_start, static_cast<std::size_t>(p - buf_start));
          --p;
          if (is_windows_drive_letter(buffer)) {
            // "file://C:/x": the drive letter was never a host; it opens the path.
            state = State::kPath;
            // Marks "/C:" as the open segment so the path state treats the drive letter as the
            // first segment.
            seg_start = static_cast<std::ptrdiff_t>(path_.size());
            path_.push_back('/');
            path_.append(buffer);
          } else if (buffer.empty()) {
            host_type_ = HostType::kEmpty;
            host_.clear();
            state = State::kPathStart;
          } else {
            host_.clear();
            if (const char* err = detail::parse_host(buffer, false, host_, host_type_)) return err;
            if (host_ == "localhost") {
              host_.clear();
              host_type_ = HostType::kEmpty;
            }
            state = State::kPathStart;
          }
        }
        break;

      case State::kPathStart:
        if (special()) {
          state = State::kPath;
          // For special schemes a leading "/" or "\" is the separator the path state writes
          // itself. Any other character is reread as the start of a segment.
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          start_query(state);
        } else if (c == '#') {
          start_fragment(state);
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath: {
        // Opens a segment by writing its "/" and recording where it is.
        if (seg_start < 0) {
          seg_start = static_cast<std::ptrdiff_t>(path_.size());
          path_.push_back('/');
        }
        const bool slash = c == '/' || (special() && c == '\\');
        if (c == kEof || slash || c == '?' || c == '#') {
          // The text of the current segment, written after its "/".
          const std::string_view segment = std::string_view(path_).substr(static_cast<std::size_t>(seg_start) + 1);
          if (is_double_dot_segment(segment)) {
            path_.resize(static_cast<std::size_t>(seg_start));
            shorten_path();
            // When the segment ends at EOF, '?' or '#' rather than a slash, a trailing "/" is
            // added: "/a/." becomes "/a" and then "/a/". After a slash, the next pass writes that
            // "/" itself.
            if (!slash) path_.push_back('/');
          } else if (is_single_dot_segment(segment)) {
            path_.resize(static_cast<std::size_t>(seg_start));
            if (!slash) path_.push_back('/');
          } else if (kind_ == SchemeKind::kFile && seg_start == 0 && is_windows_drive_letter(segment)) {
            // A first file segment like "/C|" is at seg_start 0, so index 2 is the drive's second
            // character, normalized to ':'.
            path_[2] = ':';
          }
          // -1 means no segment is open. The next pass opens one, so "a//b" keeps its empty
          // segment.
          seg_start = -1;
          if (c == '?') start_query(state);
          if (c == '#') start_fragment(state);
        } else {
          // Bulk-copies to the next delimiter. The -1 leaves p on it for the next pass.
          p = append_encoded_until(path_, s, p, n, special() ? kSpecialPathActions : kPathActions) - 1;
        }
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          start_query(state);
        } else if (c == '#') {
          start_fragment(state);
        } else if (c == ' ') {
          // A space right before the query or fragment would be lost to trimming on a re-parse.
          const bool before_delimiter = p + 1 < n && (s[p + 1] == '?' || s[p + 1] == '#');
          // For example "a: b" keeps " b", but "a: ?q" stores "%20".
          path_.append(before_delimiter ? "%20" : " ");
        } else if (c != kEof) {
          p = append_encoded_until(path_, s, p, n, kOpaquePathActions) - 1;
        }
        break;

      case State::kQuery:
        if (c == '#') {
          start_fragment(state);
        } else if (c != kEof) {
          p = append_encoded_until(query_, s, p, n, special() ? kSpecialQueryActions : kQueryActions) - 1;
        }
        break;

      case State::kFragment:
        if (c != kEof) {
          // The fragment runs to the end of the input, so it is encoded in one call. p = n - 1
          // makes the next pass see EOF.
          detail::append_encoded(fragment_, std::string_view(s + p, static_cast<std::size_t>(n - p)),
                                 EncodeSet::kFragment);
          p = n - 1;
        }
        break;
    }
    // Stops once EOF has been handled without a step back.
    if (p >= n) break;
    ++p;
  }
  return nullptr;
}

Result<Url> parse(std::string_view input, const Url* base) {
  // Leading and trailing C0 controls and spaces are dropped.
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  input = input.substr(begin, end - begin);

  // Tabs and newlines anywhere are dropped too, and bad UTF-8 becomes U+FFFD; most inputs have
  // neither and are parsed in place.
  thread_local std::string cleaned;
  if (needs_cleaning(input)) {
    cleaned.clear();
    if (cleaned.capacity() > (1u << 16)) cleaned.shrink_to_fit();
    detail::append_sanitized_utf8(cleaned, input, /*drop_tab_newline=*/true);
    // input now views the thread-local buffer, which stays alive through builder.run below.
    input = cleaned;
  }

  // One builder per thread. reset() clears whatever the previous parse left before run() fills it
  // again.
  thread_local UrlBuilder builder;
  builder.reset();
  // run returns a static message on failure, or nullptr, after which finish() produces the Url.
  if (const char* err = builder.run(input, base)) return Error{err};
  return builder.finish();
}

}  // namespace tovren::url
