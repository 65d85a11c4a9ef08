/*
 * Checks the embedded asset table of a small test site. find matches stored keys exactly and
 * returns a pointer or null, while lookup resolves a request path through a fixed fallback order
 * and returns an optional asset carrying its key, decompressed bytes and content type. The tests
 * also pin that identical files share one stored value, that the content type comes from a byte
 * signature before the extension, and that a corrupt compressed value yields nothing.
 */
#include <gtest/gtest.h>

#include "assets/assets.hpp"

namespace tovren::assets {
// Declared in the assets namespace so the test can name the test site's table.
const AssetTable& test_site();
}

namespace {

using tovren::assets::test_site;

TEST(AssetTable, EveryFileIsFoundUnderItsOwnKeyAndNothingElseIs) {
  const auto& table = test_site();
  ASSERT_EQ(table.entries().size(), 13u);
  for (const auto& e : table.entries()) {
    const auto* found = table.find(e.key);
    ASSERT_NE(found, nullptr) << e.key;
    EXPECT_EQ(found->key, e.key);
  }
  // find does no normalising: the empty string, a bare slash, a missing leading slash, other
  // letter case and a directory prefix all miss.
  for (const char* absent : {"", "/", "index.html", "/INDEX.HTML", "/browser", "/nothing", "/icons/"}) {
    EXPECT_EQ(table.find(absent), nullptr) << absent;
  }
}

TEST(AssetTable, IdenticalFilesShareOneValue) {
  const auto* a = test_site().find("/favicon.ico");
  const auto* b = test_site().find("/icons/tovren.ico");
  ASSERT_TRUE(a && b);
  // Equal pointers, not just equal contents: duplicate files are stored once.
  EXPECT_EQ(a->value, b->value);
  EXPECT_EQ(a->value_size, b->value_size);
}

TEST(AssetLookup, FollowsTheFallbackOrder) {
  struct Case {
    const char* request;
    const char* served;  // the key whose file comes back
  };
  const Case cases[] = {
      {"/", "/index.html"},  // trailing "/" dropped, empty means the start page
      {"", "/index.html"},
      {"/browser", "/browser.html"},   // P + ".html"
      {"/browser/", "/browser.html"},  // one trailing "/" dropped first
      {"/browser.html", "/browser.html"},
      {"/docs", "/docs/index.html"},  // P + "/index.html"
      {"/docs/", "/docs/index.html"},
      {"/deep/inner", "/deep/inner/index.html"},
      {"/a%20b", "/a b.html"},  // percent-decoded before the lookup
      {"/a%20b.html", "/a b.html"},
      {"/nothing-here", "/index.html"},  // unknown paths serve the start page, not a 404
      {"/browser//", "/index.html"},     // only one "/" is dropped
      {"/%", "/index.html"},             // a broken escape stays literal
      {"/style.css", "/style.css"},
  };
  // Trace of "/browser/": one trailing slash is dropped, "/browser" is not a key, so
  // "/browser.html" is tried and matches.
  for (const auto& c : cases) {
    auto asset = test_site().lookup(c.request);
    ASSERT_TRUE(asset.has_value()) << c.request;
    EXPECT_EQ(asset->key, c.served) << c.request;
  }
}

TEST(AssetLookup, DecompressesTheStoredBytes) {
  auto asset = test_site().lookup("/data.json");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->bytes, "{\"a\":1}\n");
  auto icon = test_site().lookup("/icons/tovren.ico");
  ASSERT_TRUE(icon);
  // The length is passed explicitly because the bytes begin with NULs, which would end a C string
  // early.
  EXPECT_EQ(icon->bytes, std::string("\x00\x00\x01\x00\x01\x00icon-bytes", 16));
}

TEST(AssetLookup, ContentTypesComeFromSignatureThenExtension) {
  struct Case {
    const char* request;
    const char* type;
  };
  const Case cases[] = {
      {"/", "text/html"},
      {"/app.js", "text/javascript"},
      {"/style.css", "text/css"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/data.json", "application/json"},
      {"/img/photo", "image/png"},  // no extension: the PNG signature decides
      {"/fonts/face.woff2", "font/woff2"},
      {"/notes.txt", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    auto asset = test_site().lookup(c.request);
    ASSERT_TRUE(asset) << c.request;
    EXPECT_EQ(asset->content_type, c.type) << c.request;
  }
  // The signature wins over a misleading extension.
  EXPECT_EQ(tovren::assets::content_type("/x.html", "\x89PNG\r\n\x1a\n..."), "image/png");
}

TEST(AssetLookup, ACorruptValueIsNotServed) {
  static const unsigned char junk[] = {0xff, 0xff, 0xff, 0xff};
  // Four 0xff bytes are not a valid compressed stream, so decompression gives no value.
  EXPECT_FALSE(tovren::assets::brotli_decompress(junk, sizeof junk, 10).has_value());
}

}  // namespace
