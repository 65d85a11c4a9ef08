/*
 * Tests how downloads get file names and files. download_file_name reduces a suggested name to one
 * path segment of at most 200 bytes, and numbered_file_name puts " (n)" before the extension.
 * page_download_name accepts only blob addresses of the given origin, and reserve_download_file
 * creates an empty file under the first free numbered name in a folder. ReserveDownload gives each
 * of its tests a fresh temporary folder, which is removed afterwards.
 */
#include "shell/download_names.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace tovren::shell {
namespace {

namespace fs = std::filesystem;

TEST(DownloadNames, KeepsEveryNameInsideTheFolder) {
  const std::string long_stem(300, 'a');
  // "é" is two bytes: 150 of them are 300 bytes, and byte 200 starts a character.
  std::string accented;
  // 150 two-byte characters make 300 bytes, with a character starting at each even offset.
  for (int i = 0; i < 150; ++i) accented += "\xC3\xA9";
  struct Case {
    const char* why;
    std::string suggested;
    std::string expected;
  };
  // A 300-byte stem plus ".png" is 304 bytes, so the stem drops to 196 bytes and 196 + 4 = 200.
  // With "x." followed by 300 bytes, the extension is cut instead and 2 + 198 = 200.
  const Case cases[] = {
      {"a plain name stays", "report.txt", "report.txt"},
      {"spaces and Unicode inside a name stay", "Résumé final.pdf", "Résumé final.pdf"},
      {"a path keeps only its last segment", "../../etc/passwd", "passwd"},
      {"an absolute path too", "/home/user/.bashrc", "bashrc"},
      {"backslashes count as separators", "..\\..\\win.ini", "win.ini"},
      {"a hidden name is shown (and cannot take a part file's name)", ".report.txt.part", "report.txt.part"},
      {"nothing but dots is no name", "..", "download"},
      {"a trailing slash leaves nothing", "folder/", "download"},
      {"empty gets the fallback", "", "download"},
      {"trailing dots and spaces go", "notes. . ", "notes"},
      {"control characters become underscores", std::string("a\nb\tc\x7f", 6) + ".txt", "a_b_c_.txt"},
      {"a NUL cannot end the name early", std::string("evil\0.sh.txt", 12), "evil_.sh.txt"},
      {"a long name is cut, its extension kept", long_stem + ".png", std::string(196, 'a') + ".png"},
      {"cut on a character boundary", accented, accented.substr(0, 200)},
      {"an over-long extension is not kept whole", std::string("x.") + long_stem, std::string("x.").append(198, 'a')},
  };
  // Besides the expected name, every result is checked against the 200-byte cap and must contain
  // no '/'.
  for (const auto& c : cases) {
    const std::string got = download_file_name(c.suggested);
    EXPECT_EQ(got, c.expected) << c.why;
    EXPECT_LE(got.size(), 200u) << c.why;
    EXPECT_EQ(got.find('/'), std::string::npos) << c.why;
  }
  // Cut inside a two-byte character: it goes whole.
  const std::string odd = std::string("b") + accented;
  // With the leading "b", characters start at odd offsets, so byte 200 would split one. The cut
  // falls back to 199 bytes, which is "b" plus 99 whole characters.
  EXPECT_EQ(download_file_name(odd), std::string("b") + accented.substr(0, 198)) << "never half a character";
}

TEST(DownloadNames, NumbersGoBeforeTheExtension) {
  struct Case {
    const char* name;
    int n;
    const char* expected;
  };
  // n = 0 leaves the name unchanged. ".tar.gz" and ".tar.xz" stay together as one extension. For
  // other names the number goes before the last dot only, as "photo.2024 (1).gz" shows.
  const Case cases[] = {
      {"report.txt", 0, "report.txt"},           {"report.txt", 1, "report (1).txt"},
      {"report.txt", 12, "report (12).txt"},     {"notes", 2, "notes (2)"},
      {"site.tar.gz", 1, "site (1).tar.gz"},     {"site.tar.xz", 1, "site (1).tar.xz"},
      {"photo.2024.gz", 1, "photo.2024 (1).gz"}, {"my.report.pdf", 1, "my.report (1).pdf"},
      {"tovren-qr.svg", 1, "tovren-qr (1).svg"},
  };
  for (const auto& c : cases) EXPECT_EQ(numbered_file_name(c.name, c.n), c.expected) << c.name << " " << c.n;
}

TEST(DownloadNames, APageSavesOnlyItsOwnFilesUnderARealName) {
  struct Case {
    const char* why;
    const char* url;
    const char* name;
    const char* expected;  // the name kept, or the start of the error text
  };
  const Case cases[] = {
      {"the page's own blob", "blob:tovren://app/6f1c-22", "tovren-qr.svg", "tovren-qr.svg"},
      {"its name reduced as any download's", "blob:tovren://app/6f1c-22", "../notes/a.md", "a.md"},
      {"a web address is not the page's file", "https://example.test/a", "a", "Invalid download address"},
      {"nor a web origin's blob", "blob:https://example.test/6f1c", "a", "Invalid download address"},
      {"nor an origin that only starts the same", "blob:tovren://apple/6f1c", "a", "Invalid download address"},
      {"nor the origin alone", "blob:tovren://app", "a", "Invalid download address"},
      {"nor a blob with no identifier", "blob:tovren://app/", "a", "Invalid download address"},
      {"nor a local file", "file:///etc/passwd", "a", "Invalid download address"},
      {"a name of dots names nothing", "blob:tovren://app/1", "../..", "Invalid file name"},
      {"nor does an empty one", "blob:tovren://app/1", "", "Invalid file name"},
  };
  for (const auto& c : cases) {
    auto r = page_download_name(c.url, "tovren://app", c.name);
    // The success and error texts are compared the same way, so each row can expect either a kept
    // name or the start of an error message.
    const std::string got = r ? *r : r.error();
    EXPECT_EQ(got.rfind(c.expected, 0), 0u) << c.why << ": " << got;
  }
  // A blob id 3000 characters long is refused even though the origin matches.
  EXPECT_FALSE(page_download_name("blob:tovren://app/" + std::string(3000, 'a'), "tovren://app", "a").ok())
      << "an address past any the engine makes";
}

class ReserveDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (fs::temp_directory_path() / "tovren-names-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, which is why it is given the string's own writable
    // buffer.
    ASSERT_NE(mkdtemp(t.data()), nullptr);
    dir_ = t;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::set<std::string> names() const {
    std::set<std::string> out;
    // Collects bare file names so the test can compare the whole folder content as a set.
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  std::string dir_;
};

TEST_F(ReserveDownload, NeverOverwritesAndNeverLeavesTheFolder) {
  { std::ofstream(dir_ + "/report.txt") << "kept"; }
  // Someone else's file under the next name: skipped too, even as a dangling link.
  fs::create_symlink(dir_ + "/nowhere", dir_ + "/report (1).txt");
  // report.txt and "report (1).txt" are both taken, so the first free name is "report (2).txt".
  auto first = reserve_download_file(dir_, "report.txt");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->name, "report (2).txt");
  EXPECT_EQ(first->path, dir_ + "/report (2).txt");
  // The path part is dropped, leaving report.txt again, and now "(2)" is taken too, so the result
  // is "(3)".
  auto second = reserve_download_file(dir_, "../report.txt");
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->name, "report (3).txt");
  std::ifstream in(dir_ + "/report.txt");
  std::string kept;
  in >> kept;
  EXPECT_EQ(kept, "kept") << "the existing file is untouched";
  // Had the link been followed, its target "nowhere" would now exist.
  EXPECT_FALSE(fs::exists(dir_ + "/nowhere")) << "the link was not followed";
  // Exactly four entries remain, so nothing was created outside the names checked above.
  EXPECT_EQ(names(), (std::set<std::string>{"report.txt", "report (1).txt", "report (2).txt", "report (3).txt"}));
  EXPECT_EQ(fs::file_size(first->path), 0u) << "reserved empty";
}

TEST_F(ReserveDownload, AMissingFolderGivesNothing) {
  // The missing folder is not created, and the call returns no value.
  EXPECT_FALSE(reserve_download_file(dir_ + "/absent", "a.txt").has_value());
}

}  // namespace
}  // namespace tovren::shell
