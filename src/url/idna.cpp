// UTS #46 ToASCII through ICU, with the mapping table brought up to date where ICU's copy is
// older than what current browsers and the web-platform-tests use.
#include "url/idna.hpp"

#include <unicode/uidna.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tovren::url::detail {
namespace {

const UIDNA* uts46() {
  // The UTS #46 object is immutable and safe to share between threads.
  static const UIDNA* const instance = [] {
    UErrorCode err = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &err);
    return U_FAILURE(err) ? nullptr : idna;
  }();
  return instance;
}

constexpr UChar32 kIgnored = -1;
constexpr UChar32 kUnchanged = -2;

// UTS #46 mapping changes of Unicode 15.1 and 16.0 for characters that ICU 72 already knows but
// maps the old way: a few capital letters that used to be disallowed are now mapped to their
// lower case, Hangul fillers and some invisible format characters are now ignored, U+1E9E maps
// to "ß" instead of "ss", and five CJK compatibility ideographs got corrected decompositions.
UChar32 updated_mapping(UChar32 c) {
  if (c >= 0x10A0 && c <= 0x10C5) return c - 0x10A0 + 0x2D00;  // Georgian capitals
  if (c >= 0x1D173 && c <= 0x1D17A) return kIgnored;           // musical format controls
  switch (c) {
    case 0x10C7:
      return 0x2D27;
    case 0x10CD:
      return 0x2D2D;
    case 0x04C0:
      return 0x04CF;
    case 0x1E9E:
      return 0x00DF;
    case 0x2132:
      return 0x214E;
    case 0x2183:
      return 0x2184;
    case 0x2F868:
      return 0x36FC;
    case 0x2F874:
      return 0x5F53;
    case 0x2F91F:
      return 0x243AB;
    case 0x2F95F:
      return 0x7AEE;
    case 0x2F9BF:
      return 0x45D7;
    case 0x115F:
    case 0x1160:
    case 0x3164:
    case 0xFFA0:
    case 0x17B4:
    case 0x17B5:
      return kIgnored;
    default:
      return kUnchanged;
  }
}

// Writes `domain` with the updated mappings applied to `out`; returns false, leaving `out`
// alone, when none applies.
bool apply_updated_mappings(std::string_view domain, std::string& out) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(domain.data());
  const auto n = static_cast<std::int32_t>(domain.size());
  std::int32_t i = 0;
  bool changed = false;
  while (i < n) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(s, i, n, c);
    const UChar32 mapped = c < 0x4C0 ? kUnchanged : updated_mapping(c);
    if (mapped == kUnchanged) {
      if (changed) out.append(domain.data() + start, static_cast<std::size_t>(i - start));
      continue;
    }
    if (!changed) {
      out.assign(domain.data(), static_cast<std::size_t>(start));
      changed = true;
    }
    if (mapped != kIgnored) {
      std::uint8_t buf[4];
      std::int32_t len = 0;
      U8_APPEND_UNSAFE(buf, len, mapped);
      out.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(len));
    }
  }
  return changed;
}

}  // namespace

const char* uts46_to_ascii(std::string_view domain, std::string& out) {
  const UIDNA* idna = uts46();
  if (idna == nullptr) return "IDNA support unavailable";
  if (domain.size() > 0x7FFFFFF) return "invalid domain";
  std::string updated;
  if (apply_updated_mappings(domain, updated)) domain = updated;
  char stack_buf[256];
  std::string heap_buf;
  char* dest = stack_buf;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  UErrorCode err = U_ZERO_ERROR;
  const auto length = static_cast<std::int32_t>(domain.size());
  std::int32_t len = uidna_nameToASCII_UTF8(idna, domain.data(), length, dest, sizeof stack_buf, &info, &err);
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    heap_buf.resize(static_cast<std::size_t>(len));
    dest = heap_buf.data();
    info = UIDNA_INFO_INITIALIZER;
    err = U_ZERO_ERROR;
    len = uidna_nameToASCII_UTF8(idna, domain.data(), length, dest, len, &info, &err);
  }
  if (U_FAILURE(err)) return "invalid domain";
  // ICU always checks hyphens and DNS lengths; the URL Standard turns those checks off.
  constexpr std::uint32_t kIgnoredErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                           UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                           UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
  if ((info.errors & ~kIgnoredErrors) != 0) return "invalid international domain name";
  out.append(dest, static_cast<std::size_t>(len));
  return nullptr;
}

}  // namespace tovren::url::detail
