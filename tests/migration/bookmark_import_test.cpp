/*
 * Tests the bookmark migration code: finding browser bookmark files under three base folders,
 * reading them within type and size limits, and flattening the parsed JSON tree into a list of
 * bookmarks. The ProfileTree fixture makes a fresh temporary folder for each test, lays files out
 * in its Local, Roaming and config subfolders through put(), and hands those subfolders to the
 * code under test through all_roots(). Import tests call import_browser_bookmarks with a browser
 * id and check either the list or the error text. The FlattenBookmarks tests feed JSON straight to
 * flatten_bookmarks with the source name "Test", so they need no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "migration/migration.hpp"

namespace fs = std::filesystem;
using namespace tovren::migration;

namespace {

// Reads a whole fixture from the TOVREN_FIXTURES folder in binary mode. A file that cannot be
// opened gives an empty string, so a missing fixture shows up as a failed assertion further on
// rather than here.
std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(TOVREN_FIXTURES) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A throw-away folder standing in for the user's LOCALAPPDATA, APPDATA and ~/.config.
class ProfileTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX part in place, so the template must be a writable array, not a
    // string literal.
    char tmpl[] = "/tmp/tovren-migration-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  // remove_all also deletes the FIFO and the /dev/zero symlink that tests leave behind; it removes
  // a symlink itself and does not touch its target.
  void TearDown() override { fs::remove_all(root_); }

  // The three paths become local_app_data, app_data and config_home, which the tests below pair
  // with the Local, Roaming and config subfolders.
  ProfileRoots all_roots() const { return {root_ + "/Local", root_ + "/Roaming", root_ + "/config"}; }
  // Creates any missing parent folders first, so a path many levels deep needs no setup; an
  // existing file is overwritten.
  void put(const std::string& relative, const std::string& content) const {
    fs::path p = root_ + "/" + relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

  std::string root_;
};

std::vector<std::string> ids(const std::vector<KnownBrowser>& browsers) {
  std::vector<std::string> out;
  for (const auto& b : browsers) out.push_back(b.id);
  return out;
}

std::vector<ImportedBookmark> flatten(const std::string& json) {
  return flatten_bookmarks(nlohmann::json::parse(json), "Test");
}

}  // namespace

TEST_F(ProfileTree, DetectsOnlyBrowsersWhoseFileExists) {
  // With an empty tree no row's file exists, so nothing is reported.
  EXPECT_TRUE(detect_installed_browsers(all_roots()).empty());

  put("Local/Microsoft/Edge/User Data/Default/Bookmarks", "{}");
  auto found = detect_installed_browsers(all_roots());
  ASSERT_EQ(found.size(), 1u);
  // The row serialises as id, name, bookmarksPath in that order, and the path is the base folder
  // joined to the row's fixed relative path, with no normalisation.
  EXPECT_EQ(found[0].to_json().dump(), R"({"id":"edge","name":"Microsoft Edge","bookmarksPath":")" + root_ +
                                           R"(/Local/Microsoft/Edge/User Data/Default/Bookmarks"})");

  // Table order: Windows rows, then the Linux profile folders; a folder named Bookmarks counts.
  put("Roaming/Opera Software/Opera Stable/Bookmarks", "{}");
  put("config/chromium/Default/Bookmarks", "{}");
  // Only existence is checked here; importing such a folder fails with a read error, as
  // ImportErrors shows for another row.
  fs::create_directories(root_ + "/config/BraveSoftware/Brave-Browser/Default/Bookmarks");
  put("config/opera/Bookmarks", "{}");
  // The result follows the table order, not the order the files were made, and one id can appear
  // twice when both a Windows and a Linux row find a file.
  EXPECT_EQ(ids(detect_installed_browsers(all_roots())),
            (std::vector<std::string>{"edge", "opera", "chromium", "brave", "opera"}));
}

TEST_F(ProfileTree, UnsetBaseFolderDropsItsRows) {
  put("Local/Google/Chrome/User Data/Default/Bookmarks", "{}");
  put("Roaming/Opera Software/Opera Stable/Bookmarks", "{}");
  ProfileRoots roots = all_roots();
  // Without a local base folder, the Local file is ignored even though it exists; only the Roaming
  // file is found.
  roots.local_app_data.reset();
  EXPECT_EQ(ids(detect_installed_browsers(roots)), std::vector<std::string>{"opera"});
  roots.app_data.reset();
  roots.config_home.reset();
  // candidate_browsers lists rows whether or not their files exist; with all three bases unset it
  // is empty, so every row hangs off one of the bases.
  EXPECT_TRUE(candidate_browsers(roots).empty());
}

TEST_F(ProfileTree, RootsComeFromTheEnvironment) {
  // Restores the variables this test changes.
  struct Saved {
    std::vector<std::pair<std::string, std::optional<std::string>>> vars;
    void set(const char* name, const char* value) {
      const char* old = std::getenv(name);
      vars.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      // Each call saves the old value, or its absence, before the change; a null value removes the
      // variable instead of setting it to an empty string.
      value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~Saved() {
      for (auto& [n, v] : vars) v ? setenv(n.c_str(), v->c_str(), 1) : unsetenv(n.c_str());
    }
  } env;
  env.set("LOCALAPPDATA", "C:\\Users\\a\\AppData\\Local");
  env.set("APPDATA", "/roaming/\xff\xfe");        // not UTF-8: as good as unset
  env.set("XDG_CONFIG_HOME", "relative/config");  // relative: ignored, HOME decides
  env.set("HOME", "/home/u");
  // from_environment reads the variables at call time, which is why it is called again after
  // XDG_CONFIG_HOME changes.
  ProfileRoots roots = ProfileRoots::from_environment();
  EXPECT_EQ(roots.local_app_data, "C:\\Users\\a\\AppData\\Local");
  EXPECT_FALSE(roots.app_data.has_value());
  EXPECT_EQ(roots.config_home, "/home/u/.config");

  env.set("XDG_CONFIG_HOME", "/xdg/");
  roots = ProfileRoots::from_environment();
  // An absolute XDG_CONFIG_HOME is taken as given, trailing slash included.
  EXPECT_EQ(roots.config_home, "/xdg/");
  // A base ending in a separator gets no second one.
  EXPECT_EQ(candidate_browsers(roots).back().bookmarks_path, "/xdg/opera/Bookmarks");
}

TEST_F(ProfileTree, ImportsTheRealChromiumFile) {
  put("config/google-chrome/Default/Bookmarks", read_fixture("chromium-bookmarks.json"));
  // The result is either the list or an error string; printing error() on failure shows why the
  // fixture did not import.
  auto imported = import_browser_bookmarks(all_roots(), "chrome");
  ASSERT_TRUE(imported) << imported.error();
  // file:// start pages and the apt:// link are skipped; 14 web bookmarks remain.
  ASSERT_EQ(imported->size(), 14u);
  // A bookmark serialises as title, url, folder, sourceBrowser, and sourceBrowser carries the
  // row's display name, not its id.
  EXPECT_EQ(
      (*imported)[0].to_json().dump(),
      R"({"title":"Voyager","url":"http://voyagerlive.org/","folder":"Bookmarks bar","sourceBrowser":"Google Chrome"})");
  EXPECT_EQ((*imported)[1].title, "Adblock Plus");
  EXPECT_EQ((*imported)[1].folder, "F+");
  // Only the nearest folder's name, not the path of folders.
  EXPECT_EQ((*imported)[4].title, "Ubuntu");
  EXPECT_EQ((*imported)[4].folder, "Ubuntu and Free Software links");
  // "bookmark_bar" < "other" < "synced": the other-bookmarks root comes last.
  EXPECT_EQ(imported->back().url, "https://www.google.com/");
  EXPECT_EQ(imported->back().folder, "Other bookmarks");
}

TEST_F(ProfileTree, WindowsProfileWinsOverLinuxProfileOfSameBrowser) {
  // Both the Windows and the Linux file exist for the same id. The Windows row comes first in the
  // table, so only its file is read and the two are not merged.
  put("Local/Google/Chrome/User Data/Default/Bookmarks",
      R"({"roots":{"r":{"name":"win","children":[{"type":"url","name":"w","url":"https://w/"}]}}})");
  put("config/google-chrome/Default/Bookmarks",
      R"({"roots":{"r":{"name":"linux","children":[{"type":"url","name":"l","url":"https://l/"}]}}})");
  auto imported = import_browser_bookmarks(all_roots(), "chrome");
  ASSERT_TRUE(imported);
  ASSERT_EQ(imported->size(), 1u);
  // folder comes from the root's name because the bookmark sits directly in that root.
  EXPECT_EQ((*imported)[0].folder, "win");
}

TEST_F(ProfileTree, ImportErrors) {
  put("config/chromium/Default/Bookmarks", "{\"roots\": {");
  // The test expects this byte to fail as a read error rather than a parse error, so the text
  // encoding is checked before parsing.
  put("config/vivaldi/Default/Bookmarks", "{\"roots\":{\"x\":{\"name\":\"caf\xe9\"}}}");  // Latin-1
  fs::create_directories(root_ + "/config/microsoft-edge/Default/Bookmarks");
  // Valid JSON with no roots key, used at the end of the test for the empty-import case.
  put("Local/Google/Chrome/User Data/Default/Bookmarks", "{}");

  struct Case {
    const char* id;
    std::string expected_prefix;
  } cases[] = {
      // Ids are exact: the text quotes what was asked for.
      {"Chrome", "Profile for 'Chrome' not found on this machine"},
      {"firefox", "Profile for 'firefox' not found on this machine"},
      {"brave", "Profile for 'brave' not found on this machine"},  // known id, no file
      {"chromium", "JSON parse error: "},
      {"vivaldi", "Read error: "},
      {"edge", "Read error: "},  // exists, but is a folder
  };
  for (const Case& c : cases) {
    auto r = import_browser_bookmarks(all_roots(), c.id);
    ASSERT_FALSE(r) << c.id;
    // rfind with position 0 can only match at the start, so this is a starts-with test; a mismatch
    // prints the full error.
    EXPECT_EQ(r.error().rfind(c.expected_prefix, 0), 0u) << c.id << ": " << r.error();
    // A prefix ending in a space announces a detail, so the message must carry something after it.
    if (c.expected_prefix.back() == ' ') {
      EXPECT_GT(r.error().size(), c.expected_prefix.size()) << c.id;
    }
  }
  // Valid JSON of the wrong shape is an empty import, not an error.
  auto empty = import_browser_bookmarks(all_roots(), "chrome");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

// What stands where a bookmark file should be is read only when it is a regular file of a
// sane size: a FIFO would block the import for ever, /dev/zero would fill memory.
TEST_F(ProfileTree, ReadsOnlyRegularFilesOfBoundedSize) {
  fs::create_directories(root_ + "/config/chromium/Default");
  // A FIFO at the bookmark path: opening it for reading would wait for a writer, so its type must
  // be checked first.
  ASSERT_EQ(mkfifo((root_ + "/config/chromium/Default/Bookmarks").c_str(), 0600), 0);
  fs::create_directories(root_ + "/config/vivaldi/Default");
  // The symlink is followed when checking, so the character device behind it is refused the same
  // way as the FIFO.
  fs::create_symlink("/dev/zero", root_ + "/config/vivaldi/Default/Bookmarks");
  // Valid JSON one byte past 64 MB.
  std::string big = "{\"roots\":{}}";
  // The spaces go after the opening brace so the JSON stays valid: 12 characters plus 67108853
  // spaces is 67108865 bytes, one over the 67108864 limit named in the edge message.
  big.insert(1, (std::size_t{64} << 20) + 1 - big.size(), ' ');
  put("config/microsoft-edge/Default/Bookmarks", big);
  // Nested past any real file: refused before it is built.
  put("config/google-chrome/Default/Bookmarks",
      R"({"roots":)" + std::string(100000, '[') + std::string(100000, ']') + "}");

  // Messages here are compared whole. The chrome case expects the 100000 nested brackets to be
  // refused at a depth of 256 and reported as a parse error.
  struct Case {
    const char* id;
    const char* expected;
  } cases[] = {
      {"chromium", "Read error: not a regular file"},
      {"vivaldi", "Read error: not a regular file"},
      {"edge", "Read error: file too large (over 67108864 bytes)"},
      {"chrome", "JSON parse error: nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    auto r = import_browser_bookmarks(all_roots(), c.id);
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error(), c.expected) << c.id;
  }
}

TEST(FlattenBookmarks, NodeRules) {
  auto got = flatten(R"J({"roots":{
    "bookmark_bar":{"name":"Bar","children":[
      {"type":"url","name":"  \u00a0 ","url":" https://blank.example/ "},
      {"type":"url","name":"\tTrimmed\n","url":"http://t.example/"},
      {"type":"url","name":"js","url":"javascript:alert(1)"},
      {"type":"url","name":"file","url":"file:///etc/passwd"},
      {"type":"url","name":"internal","url":"chrome://settings"},
      {"type":"url","name":"upper","url":"HTTPS://upper.example/"},
      {"type":"url","name":"no url"},
      {"type":"URL","name":"wrong type case","url":"https://x/"},
      {"type":"folder","name":"","children":[{"type":"url","name":"in empty","url":"https://e/"}]},
      {"type":"folder","name":7,"children":[{"type":"url","name":"keeps parent","url":"https://p/"}]},
      {"type":"url","name":"url wins over children","url":"https://u/","children":[{"type":"url","name":"never","url":"https://n/"}]},
      "not an object", 42, null
    ]},
    "synced":{"children":[{"type":"url","name":"unnamed root","url":"https://s/"}]},
    "Zebra":{"name":"Z","children":[{"type":"url","name":"upper-case root sorts first","url":"https://z/"}]},
    "other":[{"type":"url","name":"root not an object","url":"https://o/"}]
  }})J");
  std::vector<std::string> rows;
  // Joining the four fields with | lets one vector comparison check every field and the order at
  // once.
  for (const auto& b : got) rows.push_back(b.title + "|" + b.url + "|" + b.folder + "|" + b.source_browser);
  // Roots are walked by key in byte order, so "Zebra" comes before "bookmark_bar" and "synced"
  // comes last.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "upper-case root sorts first|https://z/|Z|Test",
                      "https://blank.example/|https://blank.example/|Bar|Test",
                      "Trimmed|http://t.example/|Bar|Test",
                      "in empty|https://e/||Test",
                      "keeps parent|https://p/|Bar|Test",
                      "url wins over children|https://u/|Bar|Test",
                      "unnamed root|https://s/|synced|Test",
                  }));
}

TEST(FlattenBookmarks, DocumentsWithoutRootsGiveNothing) {
  // A document that is not an object, roots that are not an object, or no roots key at all give an
  // empty list, not an error.
  for (const char* doc : {"[]", "null", R"({"roots":[]})", R"({"roots":"x"})", R"({"other":{}})"})
    EXPECT_TRUE(flatten(doc).empty()) << doc;
}

TEST(FlattenBookmarks, StopsAtFiveHundredInWalkOrder) {
  auto folder = [](const std::string& name, int n) {
    nlohmann::json children = nlohmann::json::array();
    for (int i = 0; i < n; ++i)
      children.push_back(
          {{"type", "url"}, {"name", name + std::to_string(i)}, {"url", "https://x/" + std::to_string(i)}});
    return nlohmann::json{{"name", name}, {"children", children}};
  };
  // nlohmann::json keeps object keys sorted, so "a" is walked before "b" whatever the insertion
  // order.
  nlohmann::json doc{{"roots", {{"b", folder("b", 300)}, {"a", folder("a", 300)}}}};
  auto got = flatten_bookmarks(doc, "Test");
  // The cap counts in walk order: all 300 of a, then b0 to b199; the rest of b is dropped.
  ASSERT_EQ(got.size(), 500u);
  EXPECT_EQ(got.front().title, "a0");
  EXPECT_EQ(got[299].title, "a299");
  EXPECT_EQ(got[300].title, "b0");
  EXPECT_EQ(got.back().title, "b199");
}

// The helper parses with nlohmann::json::parse directly, so the 256-level limit of the import path
// is not in play; the walk itself must get through 100000 levels.
TEST(FlattenBookmarks, DeepNestingDoesNotExhaustTheStack) {
  const int depth = 100000;
  std::string doc = R"({"roots":{"r":)";
  for (int i = 0; i < depth; ++i) doc += R"({"name":"f","children":[)";
  doc += R"({"type":"url","name":"deep","url":"https://deep/"})";
  for (int i = 0; i < depth; ++i) doc += "]}";
  doc += "}}";
  auto got = flatten(doc);
  ASSERT_EQ(got.size(), 1u);
  // folder is the innermost folder's name, and every level here is called f.
  EXPECT_EQ(got[0].folder, "f");
}
