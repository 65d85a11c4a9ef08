// Parser behaviour the browser relies on directly, beyond what the WPT data already covers:
// the record accessors, base handling, failure reasons, and input that is not valid UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "test_util.hpp"
#include "url/url.hpp"

namespace tovren::url {
namespace {

using testing::parse_exact;

struct HrefCase {
  const char* input;
  const char* base;      // nullptr: no base
  const char* expected;  // nullptr: must fail
};

void PrintTo(const HrefCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class HrefTest : public ::testing::TestWithParam<HrefCase> {};

TEST_P(HrefTest, Parses) {
  const HrefCase& c = GetParam();
  std::optional<Url> base;
  if (c.base != nullptr) {
    auto b = parse_exact(c.base);
    ASSERT_TRUE(b.ok()) << c.base;
    base.emplace(std::move(b).value());
  }
  const auto r = parse_exact(c.input, base ? &*base : nullptr);
  if (c.expected == nullptr) {
    EXPECT_FALSE(r.ok()) << "parsed as " << r->href();
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty());
    }
  } else {
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->href(), c.expected);
  }
}

// Cases the browser depends on: what the address bar, bookmarks and fetch code assume.
INSTANTIATE_TEST_SUITE_P(
    BrowserCases, HrefTest,
    ::testing::Values(
        HrefCase{"https://example.com", nullptr, "https://example.com/"},
        HrefCase{"  HTTPS://Example.COM:443/a?b#c ", nullptr, "https://example.com/a?b#c"},
        HrefCase{"http://", nullptr, nullptr}, HrefCase{"https://example.com./", nullptr, "https://example.com./"},
        HrefCase{"https://пример.рф/путь", nullptr, "https://xn--e1afmkfd.xn--p1ai/%D0%BF%D1%83%D1%82%D1%8C"},
        HrefCase{"http://0x7f.1/", nullptr, "http://127.0.0.1/"},
        HrefCase{"http://0300.0250.0.1/", nullptr, "http://192.168.0.1/"},
        HrefCase{"http://4294967295/", nullptr, "http://255.255.255.255/"},
        HrefCase{"http://4294967296/", nullptr, nullptr},
        HrefCase{"http://1.2.3.09/", nullptr, nullptr},    // "09" is not octal, and ends in a number
        HrefCase{"http://example.0x/", nullptr, nullptr},  // ends in a (hex) number, not IPv4
        HrefCase{"http://1.2.3.4.5/", nullptr, nullptr},
        HrefCase{"http://example.com.1a/", nullptr, "http://example.com.1a/"},
        HrefCase{"https://a/?q=%20x y", nullptr, "https://a/?q=%20x%20y"},
        HrefCase{"https://a/?'", nullptr, "https://a/?%27"},  // special-query set
        HrefCase{"foo://a/?'", nullptr, "foo://a/?'"}, HrefCase{"https://a:65535/", nullptr, "https://a:65535/"},
        HrefCase{"https://a:65536/", nullptr, nullptr}, HrefCase{"https://a:99999999999999999999/", nullptr, nullptr},
        HrefCase{"https://a:8a/", nullptr, nullptr}, HrefCase{"https://user@/", nullptr, nullptr},
        HrefCase{"https://ex%41mple.com/", nullptr, "https://example.com/"},
        HrefCase{"https://ex%00mple.com/", nullptr, nullptr}, HrefCase{"https://exa mple.com/", nullptr, nullptr},
        HrefCase{"foo://ex%41mple/", nullptr, "foo://ex%41mple/"},  // opaque hosts keep their escapes
        HrefCase{"foo://ex ample/", nullptr, nullptr},
        // IPv6: the first longest run of zeros is compressed, single zeros are not.
        HrefCase{"http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
        HrefCase{"http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
        HrefCase{"http://[1:0:0:2:0:0:3:4]/", nullptr, "http://[1::2:0:0:3:4]/"},
        HrefCase{"http://[1:2:3:4:5:6:0:8]/", nullptr, "http://[1:2:3:4:5:6:0:8]/"},
        HrefCase{"http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
        HrefCase{"http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr}, HrefCase{"http://[::1::]/", nullptr, nullptr},
        HrefCase{"http://[::1.2.3.04]/", nullptr, nullptr}, HrefCase{"http://[::1]x/", nullptr, nullptr},
        // File URLs and drive letters.
        HrefCase{"file:///C|/dir/../x", nullptr, "file:///C:/x"}, HrefCase{"file:///C:/../..", nullptr, "file:///C:/"},
        HrefCase{"file://localhost/etc", nullptr, "file:///etc"}, HrefCase{"file://C:/x", nullptr, "file:///C:/x"},
        HrefCase{"/x", "file:///C:/dir/f", "file:///C:/x"}, HrefCase{"D|/x", "file:///C:/dir/f", "file:///D:/x"},
        HrefCase{"D:/x", "file:///C:/dir/f", "d:/x"},  // "D:" reads as a scheme
        HrefCase{"..", "file://host/a/b", "file://host/"},
        // Relative references.
        HrefCase{"../../../x?y#z", "https://h/a/b/c", "https://h/x?y#z"},
        HrefCase{"//other:81/p", "https://u:p@h:8/a", "https://other:81/p"},
        HrefCase{"?q", "https://h/a/b?old#f", "https://h/a/b?q"},
        HrefCase{"#f2", "https://h/a/b?old#f", "https://h/a/b?old#f2"},
        HrefCase{"", "https://h/a/b?old#f", "https://h/a/b?old"}, HrefCase{"x", "https://h", "https://h/x"},
        HrefCase{"%2e%2E/x", "https://h/a/b/", "https://h/a/x"},
        HrefCase{"\\\\h2\\p", "https://h/a", "https://h2/p"},  // backslashes count as slashes in special URLs
        HrefCase{"\\\\h2\\p", "foo://h/a", "foo://h/\\\\h2\\p"},
        HrefCase{"https:x", "https://h/a/b", "https://h/a/x"},  // same special scheme: relative
        HrefCase{"x", nullptr, nullptr}, HrefCase{"#x", "mailto:a@b", "mailto:a@b#x"},
        HrefCase{"x", "mailto:a@b", nullptr},
        // No host and a path starting with an empty segment: "/." keeps it from reading as a host.
        HrefCase{"web+demo:/..//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
        HrefCase{"web+demo:/.//not-a-host/", nullptr, "web+demo:/.//not-a-host/"},
        // Opaque paths: a space right before "?" or "#" is escaped, others are kept.
        HrefCase{"sc:a b  #c", nullptr, "sc:a b %20#c"},
        // Tabs and newlines anywhere are dropped, and other C0 controls and spaces at both ends.
        HrefCase{"\x01 ht\ttp://ex\nample.com/a\rb \x1f", nullptr, "http://example.com/ab"}));

// Input that is not UTF-8: each bad sequence reads as one U+FFFD, as a browser decodes it.
INSTANTIATE_TEST_SUITE_P(
    InvalidUtf8, HrefTest,
    ::testing::Values(HrefCase{"https://h/\xFF", nullptr, "https://h/%EF%BF%BD"},
                      HrefCase{"https://h/\xC0\xAF", nullptr, "https://h/%EF%BF%BD%EF%BF%BD"},  // overlong "/"
                      HrefCase{"https://h/\xE2\x82", nullptr, "https://h/%EF%BF%BD"},           // truncated "€"
                      HrefCase{"https://h/\xE2\x82x", nullptr, "https://h/%EF%BF%BDx"},
                      HrefCase{"https://h/\xED\xA0\x80", nullptr,
                               "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // surrogate
                      HrefCase{"https://h/\xE2\t\x82\xAC", nullptr,
                               "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // decode, then drop tab
                      HrefCase{"https://h/?\xF4\x90\x80\x80#\x80", nullptr,
                               "https://h/?%EF%BF%BD%EF%BF%BD%EF%BF%BD%EF%BF%BD#%EF%BF%BD"},
                      HrefCase{"foo://h\xFF/", nullptr, "foo://h%EF%BF%BD/"},
                      HrefCase{"https://h\xFF/", nullptr, nullptr}, HrefCase{"https://h%FF/", nullptr, nullptr},
                      HrefCase{"\xFF:x", nullptr, nullptr}));

TEST(UrlAccessors, MatchJavaScriptGetters) {
  const auto r = parse_exact("HTTPS://us%65r:p%3Ass@EXAMPLE.com:8443/a/./b/../c.txt?q=1&r=%20#frag");
  ASSERT_TRUE(r.ok()) << r.error();
  const Url& u = *r;
  EXPECT_EQ(u.href(), "https://us%65r:p%3Ass@example.com:8443/a/c.txt?q=1&r=%20#frag");
  EXPECT_EQ(u.protocol(), "https:");
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_EQ(u.username(), "us%65r");
  EXPECT_EQ(u.password(), "p%3Ass");
  EXPECT_TRUE(u.has_credentials());
  EXPECT_EQ(u.host(), "example.com:8443");
  EXPECT_EQ(u.hostname(), "example.com");
  EXPECT_EQ(u.host_type(), HostType::kDomain);
  EXPECT_EQ(u.port(), 8443);
  EXPECT_EQ(u.port_text(), "8443");
  EXPECT_EQ(u.pathname(), "/a/c.txt");
  EXPECT_EQ(u.search(), "?q=1&r=%20");
  EXPECT_EQ(u.query(), "q=1&r=%20");
  EXPECT_EQ(u.hash(), "#frag");
  EXPECT_EQ(u.fragment(), "frag");
  EXPECT_EQ(u.href_without_fragment(), "https://us%65r:p%3Ass@example.com:8443/a/c.txt?q=1&r=%20");
  EXPECT_TRUE(u.is_special());
  EXPECT_FALSE(u.has_opaque_path());
}

TEST(UrlAccessors, EmptyAndNullComponentsDiffer) {
  // An empty query or fragment is kept in href but, as in JavaScript, search and hash are "".
  const auto empty = parse_exact("https://h/p?#");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->href(), "https://h/p?#");
  EXPECT_EQ(empty->search(), "");
  EXPECT_EQ(empty->hash(), "");
  EXPECT_EQ(empty->query(), "");
  EXPECT_EQ(empty->fragment(), "");

  const auto none = parse_exact("https://h/p");
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none->query(), std::nullopt);
  EXPECT_EQ(none->fragment(), std::nullopt);
  EXPECT_EQ(none->port(), std::nullopt);
  EXPECT_EQ(none->port_text(), "");
  EXPECT_FALSE(none->has_credentials());
  EXPECT_EQ(none->username(), "");
  EXPECT_EQ(none->password(), "");

  // Password without a username, and an empty password that is dropped.
  const auto pw = parse_exact("ftp://:secret@h/");
  ASSERT_TRUE(pw.ok());
  EXPECT_EQ(pw->href(), "ftp://:secret@h/");
  EXPECT_EQ(pw->username(), "");
  EXPECT_EQ(pw->password(), "secret");
  const auto user = parse_exact("ftp://user:@h:21/");
  ASSERT_TRUE(user.ok());
  EXPECT_EQ(user->href(), "ftp://user@h/");
  EXPECT_EQ(user->password(), "");
  EXPECT_EQ(user->host(), "h");
}

TEST(UrlAccessors, HostTypes) {
  const struct {
    const char* input;
    HostType type;
    const char* hostname;
  } cases[] = {
      {"mailto:a@b", HostType::kNone, ""},        {"foo:/p", HostType::kNone, ""},
      {"file:///p", HostType::kEmpty, ""},        {"foo:///p", HostType::kEmpty, ""},
      {"http://a.b/", HostType::kDomain, "a.b"},  {"http://10.1/", HostType::kIPv4, "10.0.0.1"},
      {"foo://10.1/", HostType::kOpaque, "10.1"}, {"foo://[::]/", HostType::kIPv6, "[::]"},
  };
  for (const auto& c : cases) {
    const auto r = parse_exact(c.input);
    ASSERT_TRUE(r.ok()) << c.input;
    EXPECT_EQ(r->host_type(), c.type) << c.input;
    EXPECT_EQ(r->hostname(), c.hostname) << c.input;
  }
  const auto opaque = parse_exact("data:text/plain,hi there");
  ASSERT_TRUE(opaque.ok());
  EXPECT_TRUE(opaque->has_opaque_path());
  EXPECT_EQ(opaque->pathname(), "text/plain,hi there");
  EXPECT_EQ(opaque->host(), "");
}

TEST(UrlErrors, SayWhatIsWrong) {
  const struct {
    const char* input;
    const char* error;
  } cases[] = {
      {"/relative", "relative URL without a base"},
      {"https://a:70000/", "port out of range"},
      {"https://a:1x/", "invalid port"},
      {"https://[::1/", "invalid IPv6 address"},
      {"https://1.2.3.256/", "invalid IPv4 address"},
      {"https://a<b/", "invalid domain character"},
      {"https://\xC2\xAD/", "empty host"},      // soft hyphen maps to nothing
      {"https://\xE3\x85\xA4/", "empty host"},  // so does a Hangul filler, since Unicode 16
      {"https://a\xE2\x80\x8C"
       "b/",
       "invalid international domain name"},  // ZWNJ out of context
  };
  for (const auto& c : cases) {
    const auto r = parse_exact(c.input);
    ASSERT_FALSE(r.ok()) << c.input << " parsed as " << r->href();
    EXPECT_EQ(r.error(), c.error) << c.input;
  }
}

TEST(UrlValue, CopiesAreIndependentAndCompareByHref) {
  auto first = parse_exact("https://h/a?b#c");
  ASSERT_TRUE(first.ok());
  Url copy = *first;
  first = parse_exact("https://other/");  // the parser reuses scratch buffers between calls
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(copy.href(), "https://h/a?b#c");
  EXPECT_EQ(copy.pathname(), "/a");
  EXPECT_EQ(copy, *parse_exact("HTTPS://H/a?b#c"));
  EXPECT_FALSE(copy == *first);
}

TEST(UrlValue, ParsesConcurrently) {
  // Scratch buffers are per thread and the IDNA converter is shared: threads must not mix up.
  auto input = [](int t, int i) { return "https://bücher" + std::to_string(t) + ".de/" + std::to_string(i); };
  std::vector<std::string> want;
  for (int t = 0; t < 4; ++t) want.push_back(parse_exact(input(t, 0))->href());
  ASSERT_EQ(want[1], "https://xn--bcher1-3ya.de/0");
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &mismatches, &want, &input] {
      for (int i = 0; i < 2000; ++i) {
        const auto r = parse(input(t, i));
        const std::string expected = want[t].substr(0, want[t].size() - 1) + std::to_string(i);
        if (!r.ok() || r->href() != expected) ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace tovren::url
