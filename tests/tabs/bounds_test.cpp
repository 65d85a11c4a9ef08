/*
 * Tests decode_bounds, which reads a tab view's placement from parsed JSON into seven typed
 * fields. Coordinates and sizes must be finite and lie from 0 to 100000. Errors are worded like
 * those of a typed deserializer. error_of returns the error text and also fails the test if
 * decoding succeeds.
 */
#include <gtest/gtest.h>

#include <limits>

#include "tabs/tabs.hpp"

namespace tovren::tabs {
namespace {

// These are six of the seven fields, with visible left out, so a case can append visible or leave
// it missing.
const std::string kFields = R"("tabId":"t","url":"u","x":1,"y":2,"width":3,"height":4)";

// repeated names fields to treat as written twice, because a parsed Json object cannot hold a
// duplicate key itself.
std::string error_of(const std::string& text, const std::vector<std::string>& repeated = {}) {
  auto r = decode_bounds(Json::parse(text), repeated);
  EXPECT_FALSE(r.ok()) << text;
  // If decoding unexpectedly succeeds, the EXPECT above has already failed, and the empty string
  // keeps the caller's comparison going.
  return r.ok() ? "" : r.error();
}

TEST(DecodeBounds, ReadsTheSevenFieldsIgnoringOthers) {
  // The keys come in any order, and the extra key zoom is ignored.
  auto r = decode_bounds(Json::parse(
      R"({"zoom":2,"visible":true,"height":4,"width":3,"y":2,"x":1.5,"url":"https://a.test/","tabId":"t"})"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->tabId, "t");
  EXPECT_EQ(r->url, "https://a.test/");
  EXPECT_EQ(r->x, 1.5) << "fractions pass through unchanged";
  EXPECT_EQ(r->y, 2);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 4);
  EXPECT_TRUE(r->visible);

  // The edges of the accepted range.
  r = decode_bounds(
      Json::parse(R"({"tabId":"","url":"","x":0,"y":-0.0,"width":100000,"height":99999.5,"visible":false})"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->width, kMaxBoundsPixels);
}

TEST(DecodeBounds, RefusesWithTheReasonOfATypedReader) {
  // A missing field is reported in the order tabId, url, x, y, width, height, visible. An integer
  // prints as `n`, and a float prints at full precision, so 1e300 becomes 1.0000000000000001e+300.
  const struct {
    std::string json;
    std::string error;
    const char* why;
  } cases[] = {
      {"{" + kFields + "}", "missing field `visible`", "every field is required"},
      {R"({"visible":true})", "missing field `tabId`", "the first missing field in field order"},
      {"{" + kFields + R"(,"visible":"yes"})", "invalid type: string \"yes\", expected a boolean", "no truthy text"},
      {"{" + kFields + R"(,"visible":1})", "invalid type: integer `1`, expected a boolean", "no truthy number"},
      {R"({"tabId":"t","url":"u","x":"1","y":2,"width":3,"height":4,"visible":true})",
       "invalid type: string \"1\", expected f64", "a number written as text"},
      {R"({"tabId":7,"url":"u","x":1,"y":2,"width":3,"height":4,"visible":true})",
       "invalid type: integer `7`, expected a string", "a numeric tab id"},
      {R"({"tabId":"t","url":null,"x":1,"y":2,"width":3,"height":4,"visible":true})",
       "invalid type: null, expected a string", "a null address"},
      {"[1,2]", "invalid type: sequence, expected struct NativeTabWebviewBounds", "not an object"},
      {"null", "invalid type: null, expected struct NativeTabWebviewBounds", "no placement at all"},
      {R"({"tabId":"t","url":"u","x":1,"y":2,"width":-1,"height":4,"visible":true})",
       "invalid value: integer `-1`, expected a number from 0 to 100000 for field `width`", "negative size"},
      {R"({"tabId":"t","url":"u","x":-0.5,"y":2,"width":3,"height":4,"visible":true})",
       "invalid value: floating point `-0.5`, expected a number from 0 to 100000 for field `x`", "off the left edge"},
      {R"({"tabId":"t","url":"u","x":1,"y":2,"width":3,"height":1e300,"visible":true})",
       "invalid value: floating point `1.0000000000000001e+300`, expected a number from 0 to 100000 for field "
       "`height`",
       "a size no window reaches"},
      {R"({"tabId":"t","url":"u","x":1,"y":100001,"width":3,"height":4,"visible":true})",
       "invalid value: integer `100001`, expected a number from 0 to 100000 for field `y`", "one past the bound"},
  };
  // Each case must give exactly this error text, not just any failure.
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.json), c.error) << c.why;
  }
  // Values that JSON text cannot carry but a parsed document can.
  Json inf = Json::parse("{" + kFields + R"(,"visible":true})");
  // JSON text has no infinity or NaN, so they are set on the parsed document directly.
  inf["x"] = std::numeric_limits<double>::infinity();
  EXPECT_EQ(decode_bounds(inf).ok(), false) << "not finite";
  inf["x"] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(decode_bounds(inf).ok(), false) << "not a number";
}

TEST(DecodeBounds, AFieldWrittenTwiceIsRefusedEvenWhenTheLastCopyIsValid) {
  // The decode fails on the first repeated name, even though every value would otherwise be valid.
  EXPECT_EQ(error_of("{" + kFields + R"(,"visible":true})", {"x", "y"}), "duplicate field `x`");
  // The decoder rejects an array for its shape before it looks at repeated fields.
  EXPECT_EQ(error_of("[]", {"x"}), "invalid type: sequence, expected struct NativeTabWebviewBounds")
      << "the shape is checked first";
}

}  // namespace
}  // namespace tovren::tabs
