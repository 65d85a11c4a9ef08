// Host parsing: domains (through UTS #46), IPv4 in all its legacy number forms, IPv6 and the
// opaque hosts of non-special schemes.
#include "url/host.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "url/encoding.hpp"
#include "url/idna.hpp"

namespace tovren::url::detail {
namespace {

constexpr const char kInvalidIPv6[] = "invalid IPv6 address";
constexpr const char kInvalidIPv4[] = "invalid IPv4 address";

// URL Standard §forbidden-host-code-point
bool is_forbidden_host(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

// URL Standard §forbidden-domain-code-point
constexpr std::array<bool, 256> make_forbidden_domain_table() {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 0x20; ++c) t[c] = true;
  for (unsigned char c : std::string_view(" #/:<>?@[\\]^|%\x7f")) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kForbiddenDomain = make_forbidden_domain_table();

using IPv6Address = std::array<std::uint16_t, 8>;

// URL Standard §concept-ipv6-parser
const char* parse_ipv6(std::string_view in, IPv6Address& address) {
  address.fill(0);
  const std::size_t n = in.size();
  auto at = [&](std::size_t i) -> int { return i < n ? static_cast<unsigned char>(in[i]) : -1; };
  auto hex = [](int c) -> int { return c < 0 ? -1 : hex_value(static_cast<unsigned char>(c)); };
  auto digit = [](int c) { return c >= '0' && c <= '9'; };

  std::size_t p = 0;
  int piece_index = 0;
  int compress = -1;
  // 5. A leading "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return kInvalidIPv6;
    p += 2;
    ++piece_index;
    compress = piece_index;
  }
  // 6. Main loop.
  while (at(p) != -1) {
    if (piece_index == 8) return kInvalidIPv6;
    if (at(p) == ':') {
      if (compress != -1) return kInvalidIPv6;
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && hex(at(p)) >= 0) {
      value = value * 16 + static_cast<unsigned>(hex(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return kInvalidIPv6;
      p -= static_cast<std::size_t>(length);
      if (piece_index > 6) return kInvalidIPv6;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return kInvalidIPv6;
          }
        }
        if (!digit(at(p))) return kInvalidIPv6;
        while (digit(at(p))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return kInvalidIPv6;  // no leading zeros
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return kInvalidIPv6;
          ++p;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return kInvalidIPv6;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == -1) return kInvalidIPv6;
    } else if (at(p) != -1) {
      return kInvalidIPv6;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // 7-8. Move the pieces after "::" to the end.
  if (compress != -1) {
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return kInvalidIPv6;
  }
  return nullptr;
}

// URL Standard §concept-ipv6-serializer
void serialize_ipv6(const IPv6Address& address, std::string& out) {
  // 2. The first longest run of two or more zero pieces is written as "::".
  int compress = -1;
  int best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best_len = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 8; ++i) {
    if (i == compress) {
      out.append(i == 0 ? "::" : ":");
      i += best_len - 1;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (v >> shift) & 15;
      if (d != 0 || started || shift == 0) {
        out.push_back(kHex[d]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
}

// Numbers above this are all equally out of range; saturating keeps the arithmetic in bounds.
constexpr std::uint64_t kIPv4Saturated = std::uint64_t{1} << 40;

// URL Standard §ipv4-number-parser
bool parse_ipv4_number(std::string_view in, std::uint64_t& out) {
  if (in.empty()) return false;
  unsigned radix = 10;
  if (in.size() >= 2 && in[0] == '0' && (in[1] == 'x' || in[1] == 'X')) {
    in.remove_prefix(2);
    radix = 16;
  } else if (in.size() >= 2 && in[0] == '0') {
    in.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    int d = hex_value(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return false;
    value = value * radix + static_cast<unsigned>(d);
    if (value > kIPv4Saturated) value = kIPv4Saturated;
  }
  out = value;  // "0x" and "0" alone read as zero
  return true;
}

// URL Standard §ends-in-a-number-checker
bool ends_in_a_number(std::string_view in) {
  std::size_t dot = in.rfind('.');
  std::string_view last = dot == std::string_view::npos ? in : in.substr(dot + 1);
  if (last.empty()) {
    if (dot == std::string_view::npos) return false;
    const std::string_view rest = in.substr(0, dot);
    dot = rest.rfind('.');
    last = dot == std::string_view::npos ? rest : rest.substr(dot + 1);
  }
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(static_cast<unsigned char>(c));
    if (all_digits) return true;
  }
  std::uint64_t ignored = 0;
  return parse_ipv4_number(last, ignored);
}

// URL Standard §concept-ipv4-parser
const char* parse_ipv4(std::string_view in, std::uint32_t& address) {
  std::array<std::string_view, 4> parts;
  std::size_t count = 0;
  // 1-3. Split on ".", forgiving one trailing dot; more than four parts cannot be an address.
  if (!in.empty() && in.back() == '.') in.remove_suffix(1);
  for (;;) {
    const std::size_t dot = in.find('.');
    if (count == 4) return kInvalidIPv4;
    parts[count++] = in.substr(0, dot);
    if (dot == std::string_view::npos) break;
    in.remove_prefix(dot + 1);
  }
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < count; ++i) {
    if (!parse_ipv4_number(parts[i], numbers[i])) return kInvalidIPv4;
  }
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return kInvalidIPv4;
  }
  const std::uint64_t last = numbers[count - 1];
  if (last >= (std::uint64_t{1} << (8 * (5 - count)))) return kInvalidIPv4;
  std::uint64_t ipv4 = last;
  for (std::size_t i = 0; i + 1 < count; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  address = static_cast<std::uint32_t>(ipv4);
  return nullptr;
}

void serialize_ipv4(std::uint32_t address, std::string& out) {
  for (int i = 3; i >= 0; --i) {
    const unsigned octet = (address >> (8 * i)) & 0xFF;
    if (octet >= 100) out.push_back(static_cast<char>('0' + octet / 100));
    if (octet >= 10) out.push_back(static_cast<char>('0' + octet / 10 % 10));
    out.push_back(static_cast<char>('0' + octet % 10));
    if (i != 0) out.push_back('.');
  }
}

// URL Standard §concept-domain-to-ascii with beStrict false.
const char* domain_to_ascii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  // 1. An ASCII domain is only lower-cased: "xn--" labels in it are taken as they are, without
  // checking that they are valid Punycode, as browsers do. Lower-case in place and check for
  // forbidden code points in the same pass.
  out.append(domain);
  bool ascii = true;
  bool forbidden = false;
  for (std::size_t i = start; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80) {
      ascii = false;
      break;
    }
    out[i] = ascii_lower(static_cast<char>(c));
    forbidden |= kForbiddenDomain[c];
  }
  if (!ascii) {
    // 2-3. UTS #46 ToASCII. What the ASCII prefix flagged no longer counts: "<" followed by
    // U+0338 normalizes to "≮".
    out.resize(start);
    forbidden = false;
    if (const char* err = uts46_to_ascii(domain, out)) return err;
    for (std::size_t i = start; i < out.size(); ++i) forbidden |= kForbiddenDomain[static_cast<unsigned char>(out[i])];
  }
  // 4-5.
  if (out.size() == start) return "empty host";
  if (forbidden) return "invalid domain character";
  return nullptr;
}

}  // namespace

// URL Standard §concept-host-parser
const char* parse_host(std::string_view input, bool is_opaque, std::string& out, HostType& type) {
  // 1. "[...]" is an IPv6 address for every scheme.
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return kInvalidIPv6;
    IPv6Address address;
    if (const char* err = parse_ipv6(input.substr(1, input.size() - 2), address)) return err;
    out.push_back('[');
    serialize_ipv6(address, out);
    out.push_back(']');
    type = HostType::kIPv6;
    return nullptr;
  }
  // 2. URL Standard §concept-opaque-host-parser
  if (is_opaque) {
    for (char c : input) {
      if (is_forbidden_host(static_cast<unsigned char>(c))) return "invalid host character";
    }
    append_encoded(out, input, EncodeSet::kC0Control);
    type = input.empty() ? HostType::kEmpty : HostType::kOpaque;
    return nullptr;
  }
  // 4. The domain is the percent-decoded input read as UTF-8.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    append_percent_decoded(decoded, input);
    domain = decoded;
  }
  // 5.
  const std::size_t start = out.size();
  if (const char* err = domain_to_ascii(domain, out)) {
    out.resize(start);
    return err;
  }
  // 6. Something like "0x7f.1" or "example.123" has to be an IPv4 address.
  const std::string_view ascii(out.data() + start, out.size() - start);
  if (ends_in_a_number(ascii)) {
    std::uint32_t address = 0;
    if (const char* err = parse_ipv4(ascii, address)) {
      out.resize(start);
      return err;
    }
    out.resize(start);
    serialize_ipv4(address, out);
    type = HostType::kIPv4;
    return nullptr;
  }
  type = HostType::kDomain;
  return nullptr;
}

}  // namespace tovren::url::detail
