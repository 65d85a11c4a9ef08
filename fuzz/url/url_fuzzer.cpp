// libFuzzer target for the URL parser. Arbitrary bytes go through parse() with and without a
// base; whatever parses must serialize to printable ASCII that parses back to the same href, and
// the form-urlencoded and percent-encoding helpers must round-trip.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "url/url.hpp"

namespace {

using tovren::url::Url;

[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b = {}) {
  std::fprintf(stderr, "%s\n  first:  %.*s\n  second: %.*s\n", what, static_cast<int>(a.size()), a.data(),
               static_cast<int>(b.size()), b.data());
  std::abort();
}

const Url& fixed_base(int which) {
  static const Url bases[] = {
      std::move(tovren::url::parse("https://user:pass@example.com:8080/a/b/c?q=1#frag")).value(),
      std::move(tovren::url::parse("file:///C:/dir/file.txt")).value(),
      std::move(tovren::url::parse("foo://host/dir/file")).value(),
      std::move(tovren::url::parse("mailto:someone@example.com")).value(),
  };
  return bases[which];
}

void check_url(std::string_view input, const Url* base) {
  const auto result = tovren::url::parse(input, base);
  if (!result.ok()) {
    if (result.error().empty()) fail("failure without a reason", input);
    return;
  }
  const std::string& href = result->href();
  for (unsigned char c : href) {
    if (c < 0x20 || c > 0x7E) fail("href is not printable ASCII", href, input);
  }
  // serialize(parse(serialize(x))) == serialize(x)
  const auto again = tovren::url::parse(href);
  if (!again.ok()) fail("href does not parse again", href, again.error());
  if (again->href() != href) fail("href changes when parsed again", href, again->href());
  if (again->host_type() != result->host_type()) fail("host type changes when parsed again", href);
  // The accessors cut href into pieces; they must add back up.
  std::string rebuilt(result->protocol());
  if (result->host_type() != tovren::url::HostType::kNone) {
    rebuilt += "//";
    if (result->has_credentials()) {
      rebuilt += result->username();
      if (!result->password().empty()) rebuilt += ":" + std::string(result->password());
      rebuilt += "@";
    }
    rebuilt += result->host();
  } else if (!result->has_opaque_path() && result->pathname().substr(0, 2) == "//") {
    rebuilt += "/.";
  }
  rebuilt += result->pathname();
  if (auto q = result->query()) rebuilt += "?" + std::string(*q);
  if (auto f = result->fragment()) rebuilt += "#" + std::string(*f);
  if (rebuilt != href) fail("accessors do not add up to href", href, rebuilt);
}

void check_encodings(std::string_view input) {
  using namespace tovren::url;
  const std::string once = form_urlencoded_serialize(form_urlencoded_parse(input));
  const std::string twice = form_urlencoded_serialize(form_urlencoded_parse(once));
  if (once != twice) fail("form-urlencoded round trip differs", once, twice);
  const std::string encoded = percent_encode(input, EncodeSet::kComponent);
  if (percent_decode(encoded) != input) fail("percent_decode(percent_encode(x)) != x", input, encoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_url(input, nullptr);
  for (int i = 0; i < 4; ++i) check_url(input, &fixed_base(i));
  // A 0xFF byte (never valid UTF-8) splits the input into a base and a relative reference.
  const std::size_t split = input.find('\xFF');
  if (split != std::string_view::npos) {
    const auto base = tovren::url::parse(input.substr(0, split));
    if (base.ok()) check_url(input.substr(split + 1), &base.value());
  }
  check_encodings(input);
  return 0;
}
