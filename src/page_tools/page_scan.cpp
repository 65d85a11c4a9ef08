// The inspector's pass over a page: 64 bytes at a time as bit masks, with the widest vector
// instructions the processor has.
#include "page_tools/page_scan.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TOVREN_WIDE_SCAN 1
#endif

#include "page_tools/page_tools.hpp"
#include "text/text.hpp"

namespace tovren::page_tools {
namespace {

// How many bytes from text[i] ("&") decode to white space: "&nbsp;", and "&amp;nbsp;", which
// becomes "&nbsp;" once "&amp;" is decoded first. No other entity turns into white space.
std::size_t entity_blank_at(std::string_view text, std::size_t i) {
  const std::string_view rest = text.substr(i);
  return rest.starts_with("&nbsp;") ? 6 : rest.starts_with("&amp;nbsp;") ? 10 : 0;
}

// Set bits of a 64-bit mask, inline: without a POPCNT target the builtin is a library call.
constexpr std::uint64_t bit_count(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ull);
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  return (x * 0x0101010101010101ull) >> 56;
}

// Bits from..63 of a 64-bit mask; none when `from` is 64.
constexpr std::uint64_t bits_from(unsigned from) { return from >= 64 ? 0 : ~0ull << from; }

// One bit per byte of a 64-byte block, for the bytes the scan cares about. The block must be
// followed by two more readable bytes: the markers look at the two bytes after each "<".
struct BlockBits {
  std::uint64_t open = 0;     // "<"
  std::uint64_t close = 0;    // ">"
  std::uint64_t rare = 0;     // "&" and the lead bytes of multi-byte white space (C2, E1, E2, E3)
  std::uint64_t space = 0;    // ASCII white space
  std::uint64_t link = 0;     // "<a "
  std::uint64_t script = 0;   // "<sc", which may begin "<script"
  std::uint64_t heading = 0;  // "<h1" or "<h2"
};
constexpr std::size_t kBlock = 64;
constexpr std::size_t kLookahead = 2;

BlockBits classify_block(const char* p) {
  BlockBits b;
#if defined(__SSE2__)
  for (unsigned k = 0; k < 4; ++k) {
    const char* const q = p + 16 * k;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
    const auto eq = [](__m128i x, char c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(c)); };
    // A byte in [lo, lo + span] as unsigned: (byte - lo) == min(byte - lo, span).
    const auto in_range = [&v](char lo, char span) {
      const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(lo));
      return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(span)), shifted);
    };
    const __m128i open = eq(v, '<');
    const __m128i rare = _mm_or_si128(_mm_or_si128(eq(v, '&'), eq(v, '\xC2')), in_range('\xE1', 2));
    const __m128i space = _mm_or_si128(in_range('\x09', 4), eq(v, ' '));
    const __m128i link = _mm_and_si128(open, _mm_and_si128(eq(v1, 'a'), eq(v2, ' ')));
    const __m128i script = _mm_and_si128(open, _mm_and_si128(eq(v1, 's'), eq(v2, 'c')));
    const __m128i heading = _mm_and_si128(_mm_and_si128(open, eq(v1, 'h')), _mm_or_si128(eq(v2, '1'), eq(v2, '2')));
    const auto bits = [k](__m128i m) {
      return static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(m))) << (16 * k);
    };
    b.open |= bits(open);
    b.close |= bits(eq(v, '>'));
    b.rare |= bits(rare);
    b.space |= bits(space);
    b.link |= bits(link);
    b.script |= bits(script);
    b.heading |= bits(heading);
  }
#else
  for (unsigned k = 0; k < 64; ++k) {
    const auto c = static_cast<unsigned char>(p[k]);
    const std::uint64_t bit = 1ull << k;
    if (c == '<') {
      b.open |= bit;
      if (p[k + 1] == 'a' && p[k + 2] == ' ') b.link |= bit;
      if (p[k + 1] == 's' && p[k + 2] == 'c') b.script |= bit;
      if (p[k + 1] == 'h' && (p[k + 2] == '1' || p[k + 2] == '2')) b.heading |= bit;
    }
    if (c == '>') b.close |= bit;
    if (c == '&' || c == 0xC2 || (c >= 0xE1 && c <= 0xE3)) b.rare |= bit;
    if ((c >= 0x09 && c <= 0x0D) || c == ' ') b.space |= bit;
  }
#endif
  return b;
}

#if defined(TOVREN_WIDE_SCAN)
// The same bits 32 bytes at a time, for processors with AVX2 (chosen once at run time).
[[gnu::target("avx2")]] inline BlockBits classify_block_avx2(const char* p) {
  BlockBits b;
  const __m256i lt = _mm256_set1_epi8('<'), gt = _mm256_set1_epi8('>'), amp = _mm256_set1_epi8('&');
  const __m256i c2 = _mm256_set1_epi8('\xC2'), e1 = _mm256_set1_epi8('\xE1'), two = _mm256_set1_epi8(2);
  const __m256i tab = _mm256_set1_epi8('\x09'), four = _mm256_set1_epi8(4), blank = _mm256_set1_epi8(' ');
  const __m256i a = _mm256_set1_epi8('a'), s = _mm256_set1_epi8('s'), c = _mm256_set1_epi8('c');
  const __m256i h = _mm256_set1_epi8('h'), one = _mm256_set1_epi8('1'), digit2 = _mm256_set1_epi8('2');
  for (unsigned k = 0; k < 2; ++k) {
    const char* const q = p + 32 * k;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 2));
    // A byte in [lo, lo + span] as unsigned: (byte - lo) == min(byte - lo, span).
    const __m256i lead = _mm256_sub_epi8(v, e1);
    const __m256i control = _mm256_sub_epi8(v, tab);
    const __m256i open = _mm256_cmpeq_epi8(v, lt);
    const __m256i rare = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, amp), _mm256_cmpeq_epi8(v, c2)),
                                         _mm256_cmpeq_epi8(_mm256_min_epu8(lead, two), lead));
    const __m256i space =
        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(control, four), control), _mm256_cmpeq_epi8(v, blank));
    const __m256i link =
        _mm256_and_si256(open, _mm256_and_si256(_mm256_cmpeq_epi8(v1, a), _mm256_cmpeq_epi8(v2, blank)));
    const __m256i script = _mm256_and_si256(open, _mm256_and_si256(_mm256_cmpeq_epi8(v1, s), _mm256_cmpeq_epi8(v2, c)));
    const __m256i heading =
        _mm256_and_si256(_mm256_and_si256(open, _mm256_cmpeq_epi8(v1, h)),
                         _mm256_or_si256(_mm256_cmpeq_epi8(v2, one), _mm256_cmpeq_epi8(v2, digit2)));
    const unsigned shift = 32 * k;
    b.open |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(open))} << shift;
    b.close |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, gt)))} << shift;
    b.rare |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(rare))} << shift;
    b.space |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(space))} << shift;
    b.link |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(link))} << shift;
    b.script |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(script))} << shift;
    b.heading |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(heading))} << shift;
  }
  return b;
}
#endif

#if defined(TOVREN_WIDE_SCAN)
// The whole block at once into mask registers, for processors with AVX-512BW.
[[gnu::target("avx512bw")]] inline BlockBits classify_block_avx512(const char* p) {
  const __m512i v = _mm512_loadu_si512(p);
  const __m512i v1 = _mm512_loadu_si512(p + 1);
  const __m512i v2 = _mm512_loadu_si512(p + 2);
  BlockBits b;
  b.open = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('<'));
  b.close = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('>'));
  b.rare = _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('&')) | _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8('\xC2')) |
           _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('\xE1')), _mm512_set1_epi8(2));
  b.space = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8('\x09')), _mm512_set1_epi8(4)) |
            _mm512_cmpeq_epi8_mask(v, _mm512_set1_epi8(' '));
  b.link =
      b.open & _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('a')) & _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8(' '));
  b.script =
      b.open & _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('s')) & _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('c'));
  b.heading = b.open & _mm512_cmpeq_epi8_mask(v1, _mm512_set1_epi8('h')) &
              (_mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('1')) | _mm512_cmpeq_epi8_mask(v2, _mm512_set1_epi8('2')));
  return b;
}
#endif

template <ScanIsa kIsa>
[[gnu::always_inline]] inline BlockBits classify(const char* p) {
#if defined(TOVREN_WIDE_SCAN)
  if constexpr (kIsa == ScanIsa::kAvx512) return classify_block_avx512(p);
  if constexpr (kIsa == ScanIsa::kAvx2) return classify_block_avx2(p);
#endif
  return classify_block(p);
}

// One pass over the raw bytes, 64 at a time as bit masks, building neither the decoded nor the
// cleaned text. Tag stripping makes every "<...>" and every stray ">" a blank, and an
// unmatched "<" the end of the text. Of the decoded entities only "&nbsp;" (also spelled
// "&amp;nbsp;") is white space; invalid bytes decode to U+FFFD, which is not white space
// either. Words are the starts of runs of non-blank bytes.
template <ScanIsa kIsa>
[[gnu::always_inline]] inline PageScan scan_page_with(std::string_view body, bool want_markers) {
  const auto count = [](std::uint64_t x) -> std::uint64_t {
    if constexpr (kIsa != ScanIsa::kBase) return static_cast<std::uint64_t>(std::popcount(x));
    return bit_count(x);
  };
  PageScan s;
  const std::size_t n = body.size();
  std::uint64_t in_word = 0;  // 1 when the byte before the block belongs to a word
  std::uint64_t in_tag = 0;   // 1 when the block starts inside a "<" whose ">" has not come yet
  std::uint64_t carry = 0;    // blank bytes running over from the block before
  // Blocks are classified a batch at a time, in a loop without calls that keeps the vector
  // constants in registers, then walked in order.
  constexpr std::size_t kBatch = 32;
  std::array<BlockBits, kBatch> batch;
  for (std::size_t start = 0; start < n; start += kBatch * kBlock) {
    std::size_t blocks = 0;
    for (std::size_t base = start; blocks < kBatch && base + kBlock + kLookahead <= n; base += kBlock)
      batch[blocks++] = classify<kIsa>(body.data() + base);
    // The last bytes (up to a block and two) go through a copy padded with blanks.
    while (blocks < kBatch && start + blocks * kBlock < n) {
      const std::size_t base = start + blocks * kBlock;
      char padded[kBlock + kLookahead];
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, body.data() + base, std::min(n - base, sizeof padded));
      batch[blocks++] = classify<kIsa>(padded);
    }

    for (std::size_t k = 0; k < blocks; ++k) {
      const BlockBits& b = batch[k];
      const std::size_t base = start + k * kBlock;
      if (want_markers) {
        // Where a "<" has its two following bytes in the body.
        const std::uint64_t markable = base + kBlock + kLookahead <= n ? ~0ull
                                       : n - base >= 3 ? ~bits_from(static_cast<unsigned>(n - base - kLookahead))
                                                       : 0;
        s.links += count(b.link & markable);
        for (std::uint64_t m = b.script & markable; m != 0; m &= m - 1) {
          const std::size_t at = base + std::countr_zero(m);
          if (n - at >= 7 && std::memcmp(body.data() + at, "<script", 7) == 0) ++s.scripts;
        }
        for (std::uint64_t m = b.heading & markable; m != 0; m &= m - 1) {
          const std::size_t at = base + std::countr_zero(m);
          auto& starts = body[at + 2] == '1' ? s.h1 : s.h2;
          if (starts.size() <= PageScan::kHeadingPieces) starts.push_back(at);
        }
      }

      // A byte is inside a tag when the last "<" or ">" at or before it is a "<". Within each
      // run of bytes that are not ">", the bytes before the run's first "<" are outside; an add
      // carries through exactly those. A run that goes on from the block before starts outside
      // unless that block ended inside a tag.
      const std::uint64_t not_close = ~b.close;
      const std::uint64_t plain = not_close & ~b.open;
      const std::uint64_t run_starts = (not_close & ~(not_close << 1)) & ~in_tag;
      const std::uint64_t outside = plain & ~(plain + (run_starts & plain));
      const std::uint64_t tag = not_close & ~outside;
      in_tag = tag >> 63;

      std::uint64_t blank = tag | b.close | b.space | carry;
      carry = 0;
      // Entities and multi-byte white space outside tags: rare, checked one by one against the
      // whole body, so a sequence may run on into the next block. Raw bytes are fine here: the
      // multi-byte white-space characters start with lead bytes, which no invalid sequence
      // before them can swallow.
      for (std::uint64_t r = b.rare & ~blank; r != 0; r &= r - 1) {
        const unsigned bit = std::countr_zero(r);
        const std::size_t at = base + bit;
        const std::size_t len = body[at] == '&' ? entity_blank_at(body, at) : text::unicode_space_at(body, at);
        if (len == 0) continue;
        blank |= bits_from(bit) & ~bits_from(bit + static_cast<unsigned>(len));
        if (bit + len > kBlock) carry = ~bits_from(static_cast<unsigned>(bit + len - kBlock));
      }

      const std::uint64_t word = ~blank;
      s.words += count(word & ~((word << 1) | in_word));
      in_word = word >> 63;
    }
  }
  return s;
}

#if defined(TOVREN_WIDE_SCAN)
[[gnu::target("avx2,popcnt"), gnu::flatten]] PageScan scan_page_avx2(std::string_view body, bool want_markers) {
  return scan_page_with<ScanIsa::kAvx2>(body, want_markers);
}

[[gnu::target("avx512bw,popcnt"), gnu::flatten]] PageScan scan_page_avx512(std::string_view body, bool want_markers) {
  return scan_page_with<ScanIsa::kAvx512>(body, want_markers);
}
#endif

}  // namespace

bool scan_isa_supported(ScanIsa isa) {
  switch (isa) {
    case ScanIsa::kBase:
      return true;
#if defined(TOVREN_WIDE_SCAN)
    case ScanIsa::kAvx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    case ScanIsa::kAvx512:
      return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt");
#endif
    default:
      return false;
  }
}

PageScan scan_page_as(ScanIsa isa, std::string_view body, bool want_markers) {
#if defined(TOVREN_WIDE_SCAN)
  if (isa == ScanIsa::kAvx512) return scan_page_avx512(body, want_markers);
  if (isa == ScanIsa::kAvx2) return scan_page_avx2(body, want_markers);
#endif
  (void)isa;
  return scan_page_with<ScanIsa::kBase>(body, want_markers);
}

PageScan scan_page(std::string_view body, bool want_markers) {
  static const ScanIsa widest = scan_isa_supported(ScanIsa::kAvx512) ? ScanIsa::kAvx512
                                : scan_isa_supported(ScanIsa::kAvx2) ? ScanIsa::kAvx2
                                                                     : ScanIsa::kBase;
  return scan_page_as(widest, body, want_markers);
}

std::uint64_t count_page_words(std::string_view body) { return scan_page(body, false).words; }

}  // namespace tovren::page_tools
