/*
 * Tests the extension registry: loading unpacked extension folders from their manifests, the exact
 * errors for bad manifests and odd files, the script bundle built from content scripts, host
 * pattern matching, and how the registry behaves after a failure under its lock. Each test makes
 * its own temporary Folder, writes manifests and scripts into it, then calls load, list, remove or
 * scripts_for_url on a fresh Mv3ExtensionRegistry and compares exact strings. blake3_hex is
 * checked against the external b3sum tool, which also yields the expected extension ids.
 * RegistryTestAccess is the only code here that uses the registry's Guard directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "extensions/extensions.hpp"

namespace tovren::extensions {

// Breaks the registry the way a failure inside its lock would.
struct RegistryTestAccess {
  // The Guard is destroyed while the exception unwinds, which is the failure under the lock;
  // catching here means the test only sees the registry's state afterwards.
  static void fail_while_locked(Mv3ExtensionRegistry& r) {
    try {
      Mv3ExtensionRegistry::Guard guard(r);
      throw std::runtime_error("failure while holding the registry lock");
    } catch (const std::runtime_error&) {}
  }
};

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class Folder {
 public:
  Folder() {
    // mkdtemp rewrites the six Xs of tmpl in place to a unique name and creates that directory, so
    // tests never share files.
    std::string tmpl = (fs::temp_directory_path() / "tovren-ext-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~Folder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }
  // Missing parent directories are created, so nested paths like "ext/lib/first.js" work; binary
  // mode keeps bytes such as \r\n unchanged on disk.
  void write(const std::string& relative, const std::string& content) const {
    fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }

 private:
  fs::path path_;
};

// The wrapper expected around each stylesheet in a bundle: a style element whose text is the CSS
// as a JSON string, appended to the head or else the document element.
const std::string kCssHead = "\n(function(){ var st = document.createElement('style'); st.textContent = ";
const std::string kCssTail = "; (document.head || document.documentElement).appendChild(st); })();\n";

// Hashes through the b3sum tool on a temporary copy of the bytes and returns its 64 hex
// characters; if the tool cannot run or gives fewer than 64 characters, the fixed text "b3sum
// failed" never equals a hash, so the comparison fails instead of crashing.
std::string b3sum(const std::string& bytes) {
  Folder dir;
  dir.write("input", bytes);
  std::string cmd = "b3sum --no-names '" + (dir.path() / "input").string() + "'";
  // pclose is the deleter, so the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  char out[65] = {};
  if (!pipe || std::fread(out, 1, 64, pipe.get()) != 64) return "b3sum failed";
  return std::string(out, 64);
}

TEST(Blake3, AgreesWithB3sum) {
  std::string big;
  // One MiB of varied bytes: byte i is i*31 mod 251, for example i = 9 gives 279 - 251 = 28.
  for (int i = 0; i < 1 << 20; ++i) big.push_back(static_cast<char>(i * 31 % 251));
  // Inputs around the 64-byte block and 1024-byte chunk sizes, plus a large one for the SIMD
  // paths that hash many chunks at once.
  for (const std::string& input : {std::string(), std::string("abc"), std::string(64, 'x'), std::string(1025, 'y'),
                                   std::string("/home/user/Extensions/dark reader/"), big}) {
    // Failures are labelled by size, as some inputs are too long to print.
    SCOPED_TRACE(input.size());
    EXPECT_EQ(blake3_hex(input), b3sum(input));
  }
}

TEST(Registry, ManifestVersions) {
  // Only the JSON integers 3 and 2 load; a string, a float, a negative number or a missing key are
  // all reported as version 0.
  const struct {
    const char* version;  // JSON text of "manifest_version", or nullptr for none
    const char* error;    // nullptr when it loads
  } cases[] = {
      {"3", nullptr},
      {"2", nullptr},
      {"1", "Unsupported manifest_version 1 (expected Chrome MV3)."},
      {"4", "Unsupported manifest_version 4 (expected Chrome MV3)."},
      {"\"3\"", "Unsupported manifest_version 0 (expected Chrome MV3)."},
      {"3.0", "Unsupported manifest_version 0 (expected Chrome MV3)."},  // not the integer 3
      {"-3", "Unsupported manifest_version 0 (expected Chrome MV3)."},
      {nullptr, "Unsupported manifest_version 0 (expected Chrome MV3)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version ? c.version : "(missing)");
    Folder dir;
    dir.write("manifest.json", c.version ? std::string(R"({"manifest_version":)") + c.version + "}" : "{}");
    Mv3ExtensionRegistry registry;
    auto loaded = registry.load(dir.path().string());
    if (c.error) {
      ASSERT_FALSE(loaded.ok());
      EXPECT_EQ(loaded.error(), c.error);
      // A failed load registers nothing.
      EXPECT_TRUE(registry.list().empty());
    } else {
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      // The loaded version printed back must equal the JSON text, so "3" must come back as 3.
      EXPECT_EQ(std::to_string(loaded->manifest_version), c.version);
    }
  }
}

TEST(Registry, LoadErrors) {
  Folder dir;
  dir.write("broken/manifest.json", "{\"manifest_version\": 3,");
  // Here manifest.json is a directory holding a file, so the path exists but cannot be read as a
  // manifest.
  dir.write("dir-manifest/manifest.json/placeholder", "");
  Mv3ExtensionRegistry registry;

  auto missing = registry.load((dir.path() / "absent").string());
  ASSERT_FALSE(missing.ok());
  // The message joins the manifest's full path and the system's error text.
  EXPECT_EQ(missing.error(), "Could not read manifest.json at " + (dir.path() / "absent" / "manifest.json").string() +
                                 ": No such file or directory");

  auto not_a_file = registry.load((dir.path() / "dir-manifest").string());
  ASSERT_FALSE(not_a_file.ok());
  EXPECT_TRUE(not_a_file.error().starts_with("Could not read manifest.json at ")) << not_a_file.error();

  auto broken = registry.load((dir.path() / "broken").string());
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(broken.error().starts_with("Invalid manifest.json syntax: ")) << broken.error();

  // A blank path has no folder to hold a manifest.
  auto blank = registry.load("  ");
  ASSERT_FALSE(blank.ok());
  EXPECT_EQ(blank.error(), "Invalid extension directory");
  EXPECT_TRUE(registry.list().empty());
}

// Files that are not what they seem are read as unreadable: a FIFO would block the load for
// ever, /dev/zero would fill memory, and an oversized script would be injected into every tab.
TEST(Registry, ReadsOnlyRegularFilesOfBoundedSize) {
  Folder dir;
  Mv3ExtensionRegistry registry;
  const std::string prefix = "Could not read manifest.json at " + dir.path().string();
  fs::create_directories(dir.path() / "fifo");
  // mkfifo returns 0 on success; the load must refuse the FIFO rather than wait on it.
  ASSERT_EQ(mkfifo((dir.path() / "fifo" / "manifest.json").c_str(), 0600), 0);
  fs::create_directories(dir.path() / "zero");
  fs::create_symlink("/dev/zero", dir.path() / "zero" / "manifest.json");
  std::string big = R"({"manifest_version":3})";
  // Spaces after the opening brace keep the JSON valid while growing it from 22 bytes to 1048577,
  // one byte over the limit named in the error.
  big.insert(1, (std::size_t{1} << 20) + 1 - big.size(), ' ');
  dir.write("big/manifest.json", big);
  // 200000 bytes stays under the size limit, so only the nesting depth, 100000 against 256, can
  // reject it.
  dir.write("deep/manifest.json", std::string(100000, '[') + std::string(100000, ']'));
  struct Case {
    const char* folder;
    std::string expected;
  } cases[] = {
      {"fifo", prefix + "/fifo/manifest.json: not a regular file"},
      {"zero", prefix + "/zero/manifest.json: not a regular file"},
      {"big", prefix + "/big/manifest.json: file too large (over 1048576 bytes)"},
      {"deep", "Invalid manifest.json syntax: nested deeper than 256 levels"},
  };
  for (const Case& c : cases) {
    auto r = registry.load((dir.path() / c.folder).string());
    ASSERT_FALSE(r.ok()) << c.folder;
    EXPECT_EQ(r.error(), c.expected) << c.folder;
  }

  // Content scripts: a FIFO and a file past 4 MB are left out; five files of 3.5 MB fit the
  // 16 MB bundle four times, and the fifth is left out.
  const std::string chunk((std::size_t{7} << 19) - 4, 'x');  // 3.5 MB with its line feeds
  dir.write("ext/manifest.json", R"({"manifest_version":3,"content_scripts":[
      {"matches":["<all_urls>"],"js":["pipe.js","huge.js","ok.js","a.js","b.js","c.js","d.js","e.js"]}]})");
  ASSERT_EQ(mkfifo((dir.path() / "ext" / "pipe.js").c_str(), 0600), 0);
  dir.write("ext/huge.js", std::string((std::size_t{4} << 20) + 1, 'h'));
  dir.write("ext/ok.js", "ok();");
  for (const char* name : {"a.js", "b.js", "c.js", "d.js", "e.js"}) dir.write(std::string("ext/") + name, chunk);
  auto ext = registry.load((dir.path() / "ext").string());
  ASSERT_TRUE(ext.ok()) << ext.error();
  EXPECT_EQ(ext->injected_js_bundle.substr(0, 7), "\nok();\n");
  // Traced: pipe.js and huge.js are skipped, ok.js adds "\nok();\n" (7 bytes), and each chunk adds
  // its size plus two line feeds, 3670014 bytes; four give 14680063 bytes, under 16777216, while a
  // fifth would reach 18350077, so e.js is dropped.
  EXPECT_EQ(ext->injected_js_bundle.size(), 7 + 4 * (chunk.size() + 2));
  EXPECT_LE(ext->injected_js_bundle.size(), std::size_t{16} << 20);
  // No 'h' at all proves none of huge.js entered the bundle.
  EXPECT_EQ(ext->injected_js_bundle.find('h'), std::string::npos);
}

// An MV2 extension with two content scripts: a stylesheet that needs escaping, a missing
// stylesheet, scripts from a subfolder, and two paths that try to leave the folder.
TEST(Registry, BundleAndRecord) {
  Folder dir;
  // Quotes, a backslash, CR LF and a tab: each needs escaping inside a script string.
  const std::string css = "a::before { content: \"\\201C\"; }\nb { font-family: 'X' }\r\n\ttail";
  dir.write("secret.txt", "outside the extension");
  dir.write("ext/manifest.json", R"({
    "manifest_version": 2,
    "name": "Quote Marks",
    "version": "2.1",
    "permissions": ["storage", 7, "tabs", null],
    "content_scripts": [
      {"matches": ["*://*.example.com/*", 3, "https://news.example.org/*"],
       "js": ["lib/first.js", "../secret.txt"], "css": ["style.css", "missing.css"]},
      {"matches": ["*://*.example.com/*"], "js": ["/etc/hostname", "second.js", "nope.js"]},
      "not an object"
    ],
    "background": {"scripts": ["bg.js"]}
  })");
  dir.write("ext/style.css", css);
  dir.write("ext/lib/first.js", "first();");
  dir.write("ext/second.js", "second();\n");
  dir.write("ext/bg.js", "background();");

  Mv3ExtensionRegistry registry;
  auto loaded = registry.load((dir.path() / "ext").string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const Mv3Extension& e = *loaded;

  // Traced: the stylesheet's wrapper comes before the entry's scripts; ../secret.txt,
  // /etc/hostname, missing.css and nope.js are left out; second.js already ends in a line feed,
  // giving "\nsecond();\n\n"; the background script bg.js does not appear.
  const std::string expected_bundle = kCssHead + Json(css).dump() + kCssTail + "\nfirst();\n" + "\nsecond();\n\n";
  EXPECT_EQ(e.injected_js_bundle, expected_bundle);
  EXPECT_EQ(e.injected_js_bundle.find("outside the extension"), std::string::npos);

  // The stylesheet travels as a JSON string literal that reads back as the file's text.
  const std::size_t start = kCssHead.size();
  const std::size_t end = e.injected_js_bundle.find(kCssTail);
  // Reading the text between the head and tail as JSON must give back the CSS exactly.
  EXPECT_EQ(Json::parse(e.injected_js_bundle.substr(start, end - start)).get<std::string>(), css);

  const std::string folder = (dir.path() / "ext").string();
  // Non-string permissions and patterns (7, null, 3) and the non-object entry are dropped;
  // patterns from both entries are joined in order, duplicate kept; the id is "mv3_" plus the
  // first 16 hex characters of the folder path's hash.
  Json expected = {
      {"id", "mv3_" + blake3_hex(folder).substr(0, 16)},
      {"name", "Quote Marks"},
      {"version", "2.1"},
      {"description", "Loaded local unpacked Chrome extension."},
      {"manifestVersion", 2},
      {"folderPath", folder},
      {"permissions", {"storage", "tabs"}},
      {"matchPatterns", {"*://*.example.com/*", "https://news.example.org/*", "*://*.example.com/*"}},
      {"injectedJsBundle", expected_bundle},
      {"enabled", true},
  };
  EXPECT_EQ(to_json(e).dump(), expected.dump());
}

TEST(Registry, DefaultsAndNoContentScripts) {
  Folder dir;
  // A name object, a numeric version and a string for permissions are all of the wrong type and
  // fall back to the defaults checked below.
  dir.write("manifest.json", R"({"manifest_version":3,"name":{"message":"x"},"version":1,"permissions":"tabs"})");
  Mv3ExtensionRegistry registry;
  auto loaded = registry.load(dir.path().string());
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded->name, "Unpacked Chrome Extension");
  EXPECT_EQ(loaded->version, "1.0.0");
  EXPECT_EQ(loaded->description, "Loaded local unpacked Chrome extension.");
  EXPECT_TRUE(loaded->permissions.empty());
  EXPECT_TRUE(loaded->match_patterns.empty());
  EXPECT_TRUE(loaded->injected_js_bundle.empty());
  EXPECT_EQ(registry.scripts_for_url("https://example.com/"), "");
}

TEST(Registry, SameFolderWrittenDifferently) {
  Folder dir;
  dir.write("ext/manifest.json", R"({"manifest_version":3})");
  const std::string folder = (dir.path() / "ext").string();
  Mv3ExtensionRegistry registry;
  for (const std::string& given :
       {folder, folder + "/", folder + "//", folder + "/manifest.json", " \t" + folder + "\n"}) {
    SCOPED_TRACE(given);
    auto loaded = registry.load(given);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->folder_path, folder);
    EXPECT_EQ(loaded->id, "mv3_" + b3sum(folder).substr(0, 16));
  }
  EXPECT_EQ(registry.list().size(), 1u);
}

TEST(Registry, ReloadMovesToEndAndRemove) {
  Folder dir;
  dir.write("a/manifest.json", R"({"manifest_version":3,"name":"A"})");
  dir.write("b/manifest.json", R"({"manifest_version":3,"name":"B"})");
  Mv3ExtensionRegistry registry;
  auto a = registry.load((dir.path() / "a").string());
  ASSERT_TRUE(registry.load((dir.path() / "b").string()).ok());
  dir.write("a/manifest.json", R"({"manifest_version":3,"name":"A2"})");
  // Reloading A after B moves it to the end under its new name, B then A2.
  ASSERT_TRUE(registry.load((dir.path() / "a").string()).ok());

  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : registry.list()) out.push_back(e.name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A2"}));
  EXPECT_FALSE(registry.remove("mv3_0000000000000000"));
  // A ten-character prefix of a real id is refused.
  EXPECT_FALSE(registry.remove(a->id.substr(0, 10)));  // exact ids only
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A2"}));
  EXPECT_TRUE(registry.remove(a->id));
  EXPECT_EQ(names(), (std::vector<std::string>{"B"}));
}

// Only hosts are compared: scheme, port and path of the URL play no part, "*." also covers the
// bare domain, case is folded, no punycode conversion is made, and a pattern left with only "*" or
// nothing matches no URL.
TEST(Patterns, HostRules) {
  const struct {
    const char* pattern;
    const char* url;
    bool matches;
  } cases[] = {
      {"<all_urls>", "not a url at all", true},
      {"*://*/*", "", true},
      {" https://*/* ", "ftp://x", true},
      {"*://*.example.com/*", "https://example.com/", true},  // "*." also covers the bare domain
      {"*://*.example.com/*", "http://a.b.example.com/x?y", true},
      {"*://*.example.com/*", "ftp://example.com/", true},  // the URL's scheme plays no part
      {"*://*.example.com/*", "https://notexample.com/", false},
      {"*://*.example.com/*", "https://example.com.evil.net/", false},
      {"*://*.example.com/*", "example.com", false},  // does not parse
      {"https://http://*.*.EXAMPLE.com/path", "https://www.example.com/", true},
      {"example.com", "https://example.com:8443/", true},          // the URL's port plays no part
      {"*://*.\u212Aelvin.test/*", "https://kelvin.test/", true},  // KELVIN SIGN lower-cases to k
      {"*://*.b\u00fccher.de/*", "https://xn--bcher-kva.de/", false},
      {"*://*/", "https://example.com/", false},    // reduces to "*"
      {"https://", "https://example.com/", false},  // reduces to nothing
      {"*://*.example.com/*", "about:blank", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.url);
    EXPECT_EQ(pattern_matches(c.pattern, c.url), c.matches);
  }
}

TEST(Registry, ScriptsForUrl) {
  Folder dir;
  auto ext = [&](const std::string& name, const std::string& matches, const std::string& code) {
    // The version is "1." plus the name's length, so "one" gets 1.3 and "three" 1.5, as the
    // expected headers show.
    dir.write(name + "/manifest.json", R"({"manifest_version":3,"name":")" + name + R"(","version":"1.)" +
                                           std::to_string(name.size()) + R"(","content_scripts":[{"matches":)" +
                                           matches + R"(,"js":["c.js"]}]})");
    dir.write(name + "/c.js", code);
    return (dir.path() / name).string();
  };
  Mv3ExtensionRegistry registry;
  ASSERT_TRUE(registry.load(ext("one", R"(["*://*.example.com/*"])", "one();")).ok());
  ASSERT_TRUE(registry.load(ext("other", R"(["https://other.test/*"])", "other();")).ok());
  ASSERT_TRUE(registry.load(ext("three", R"(["<all_urls>"])", "three();")).ok());

  // Each matching extension's code is wrapped in a function with a try/catch that logs errors,
  // under a header with its name and version.
  auto wrapped = [](const std::string& name, const std::string& version, const std::string& code) {
    return "\n/* === Chrome MV3 Extension: " + name + " v" + version + " === */\n(function(){ try {\n\n" + code +
           "\n\n} catch(err) { console.warn('MV3 ext error:', err); } })();\n";
  };
  // Matches come in load order; "other" does not match this host.
  EXPECT_EQ(registry.scripts_for_url("https://www.example.com/page"),
            wrapped("one", "1.3", "one();") + wrapped("three", "1.5", "three();"));
  // A URL that does not parse is matched only by <all_urls>.
  EXPECT_EQ(registry.scripts_for_url("::not parseable::"), wrapped("three", "1.5", "three();"));
  // The last entry is "three", the only one matching any URL, so nothing is left for
  // elsewhere.test.
  EXPECT_TRUE(registry.remove(registry.list().back().id));
  EXPECT_EQ(registry.scripts_for_url("https://elsewhere.test/"), "");
}

TEST(Registry, BrokenLockLeavesItEmptyAndUnchangeable) {
  Folder dir;
  dir.write("manifest.json", R"({"manifest_version":3,"content_scripts":[{"matches":["<all_urls>"],"js":["a.js"]}]})");
  dir.write("a.js", "a();");
  Mv3ExtensionRegistry registry;
  auto first = registry.load(dir.path().string());
  ASSERT_TRUE(first.ok());
  ASSERT_FALSE(registry.scripts_for_url("https://x.test/").empty());

  // From here the registry lists nothing, injects nothing and removes nothing; load still reads
  // the folder and returns the same extension and id, yet does not register it.
  RegistryTestAccess::fail_while_locked(registry);

  EXPECT_TRUE(registry.list().empty());
  EXPECT_EQ(registry.scripts_for_url("https://x.test/"), "");
  EXPECT_FALSE(registry.remove(first->id));
  auto again = registry.load(dir.path().string());
  ASSERT_TRUE(again.ok());  // still read and returned, but not registered
  EXPECT_EQ(again->id, first->id);
  EXPECT_TRUE(registry.list().empty());
}

}  // namespace
}  // namespace tovren::extensions
