// Runs the web-platform-tests URL data sets (urltestdata.json and IdnaTestV2.json) against the
// parser and compares every field the data lists with our JavaScript-style accessors.
#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "test_util.hpp"
#include "url/url.hpp"

namespace tovren::url {
namespace {

using nlohmann::json;
using testing::parse_exact;

// JSON escapes of lone surrogates ("\ud900") are valid JavaScript strings but not Unicode; JS
// turns them into U+FFFD when a URL is built from them, so do the same before parsing the JSON.
std::string replace_lone_surrogates(const std::string& text) {
  auto surrogate_at = [&](std::size_t i, char lo, char hi) {
    if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u' || (text[i + 2] | 0x20) != 'd') return false;
    const char c = static_cast<char>(text[i + 3] | 0x20);
    return c >= lo && c <= hi;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out.append(text, i, 2);  // an escaped backslash, never the start of an escape
      i += 2;
    } else if (surrogate_at(i, '8', 'b') && surrogate_at(i + 6, 'c', 'f')) {
      out.append(text, i, 12);  // a proper pair
      i += 12;
    } else if (surrogate_at(i, '8', 'f')) {
      out.append("\\ufffd");
      i += 6;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

json load_fixture(const char* name) {
  const std::string path = std::string(TOVREN_URL_FIXTURES) + "/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot open " << path;
    return json::array();
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(replace_lone_surrogates(ss.str()));
}

// Escapes control and non-ASCII bytes so that failure listings stay readable on a terminal.
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// Returns an empty string when `url` matches every field `expected` lists, else what differs.
std::string compare_fields(const Url& url, const json& expected) {
  const std::pair<const char*, std::string_view> fields[] = {
      {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
      {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
      {"port", url.port_text()},    {"pathname", url.pathname()}, {"search", url.search()},
      {"hash", url.hash()},
  };
  std::string diff;
  for (const auto& [name, actual] : fields) {
    if (!expected.contains(name)) continue;
    const std::string want = expected[name].get<std::string>();
    if (actual != want) {
      diff += std::string(" ") + name + ": got \"" + printable(std::string(actual)) + "\" want \"" + printable(want) +
              "\";";
    }
  }
  return diff;
}

TEST(UrlConformance, WptUrlTestData) {
  const json data = load_fixture("wpt-urltestdata.json");
  int passed = 0;
  int failed = 0;
  std::vector<std::string> failures;
  for (const json& t : data) {
    if (t.is_string()) continue;  // comments
    const std::string input = t.at("input").get<std::string>();
    std::optional<Url> base;
    if (t.contains("base") && !t.at("base").is_null()) {
      auto b = parse_exact(t.at("base").get<std::string>());
      if (!b.ok()) {
        ++failed;
        failures.push_back(printable(input) + " | base does not parse: " + b.error());
        continue;
      }
      base.emplace(std::move(b).value());
    }
    const auto result = parse_exact(input, base ? &*base : nullptr);
    std::string problem;
    if (t.value("failure", false)) {
      if (result.ok()) problem = "parsed as \"" + printable(result->href()) + "\" but should fail";
    } else if (!result.ok()) {
      problem = "failed (" + result.error() + ") but should give \"" + printable(t.value("href", "")) + "\"";
    } else {
      problem = compare_fields(*result, t);
    }
    if (problem.empty()) {
      ++passed;
    } else {
      ++failed;
      failures.push_back(printable(input) + (base ? " against " + printable(base->href()) : "") + " |" + problem);
    }
  }
  std::printf("url conformance: %d passed, %d failed\n", passed, failed);
  for (const auto& f : failures) std::printf("  FAIL %s\n", f.c_str());
  EXPECT_EQ(failed, 0);
  EXPECT_GT(passed, 0);
}

// True when `s` holds a code point that the linked ICU does not know: its UTS #46 tables cannot
// say anything about such a domain, so the case tests ICU's age rather than our code.
bool has_code_point_unknown_to_icu(const std::string& s) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
  const auto n = static_cast<std::int32_t>(s.size());
  for (std::int32_t i = 0; i < n;) {
    UChar32 c = 0;
    U8_NEXT(p, i, n, c);
    if (c >= 0 && u_charType(c) == U_UNASSIGNED) return true;
  }
  return false;
}

// WPT's IdnaTestV2 harness: each input goes through the host parser as "https://<input>/x"; a
// null output means the URL must not parse, otherwise host, hostname and href must show the
// expected ASCII form.
TEST(UrlConformance, WptIdnaTestV2) {
  const json data = load_fixture("wpt-IdnaTestV2.json");
  int passed = 0;
  int failed = 0;
  std::vector<std::string> failures;
  std::vector<std::string> skipped;
  for (const json& t : data) {
    if (t.is_string()) continue;
    const std::string input = t.at("input").get<std::string>();
    if (input.empty()) continue;  // "https:///x" would test the empty-host rule, not IDNA
    const auto result = parse_exact("https://" + input + "/x");
    std::string problem;
    if (t.at("output").is_null()) {
      if (result.ok()) problem = "parsed with host \"" + printable(std::string(result->hostname())) + "\"";
    } else {
      const std::string want = t.at("output").get<std::string>();
      if (!result.ok()) {
        problem = "failed (" + result.error() + "), want \"" + printable(want) + "\"";
      } else if (result->host() != want || result->hostname() != want || result->pathname() != "/x" ||
                 result->href() != "https://" + want + "/x") {
        problem = "got \"" + printable(result->href()) + "\", want host \"" + printable(want) + "\"";
      }
    }
    if (problem.empty()) {
      ++passed;
    } else if (has_code_point_unknown_to_icu(input)) {
      skipped.push_back(printable(input) + " | " + problem);
    } else {
      ++failed;
      failures.push_back(printable(input) + (t.contains("comment") ? " (" + t.value("comment", "") + ")" : "") + " | " +
                         problem);
    }
  }
  std::printf("idna conformance: %d passed, %d failed\n", passed, failed);
  for (const auto& f : failures) std::printf("  FAIL %s\n", f.c_str());
  if (!skipped.empty()) {
    std::printf("idna conformance: %zu not counted, they use characters newer than ICU %s (Unicode %s):\n",
                skipped.size(), U_ICU_VERSION, U_UNICODE_VERSION);
    for (const auto& f : skipped) std::printf("  SKIP %s\n", f.c_str());
  }
  EXPECT_EQ(failed, 0);
  EXPECT_GT(passed, 0);
}

}  // namespace
}  // namespace tovren::url
