#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "os_integration/default_browser_entry.hpp"
#include "os_integration/os_integration.hpp"

namespace fs = std::filesystem;
using namespace tovren::os_integration;

namespace {

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // The old value is saved before the change, and a nullopt value unsets the variable.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Puts back the saved value, or unsets the variable if none existed.
  ~ScopedEnv() { old_ ? setenv(name_.c_str(), old_->c_str(), 1) : unsetenv(name_.c_str()); }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// What a desktop reads back from an Exec value: first the string escapes, then the quoting
// rules of the Exec key, then the field codes (%u and %U replaced by `url`, %% by %).
std::vector<std::string> desktop_argv(const std::string& exec, const std::string& url) {
  // Step one, the string escapes: \n, \t, \r and \s become control characters or a space, and any
  // other backslash pair keeps only its second character. For example, "/x/a\\"b" %U becomes
  // "/x/a\"b" %U.
  std::string unescaped;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    if (exec[i] == '\\' && i + 1 < exec.size()) {
      char n = exec[++i];
      unescaped += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      unescaped += exec[i];
    }
  }
  std::vector<std::string> argv;
  std::string arg;
  bool in_arg = false, quoted = false;
  // Step two, Exec quoting: outside quotes, spaces split arguments; inside, a backslash takes the
  // next character literally. Continuing the example gives /x/a"b and %U.
  for (std::size_t i = 0; i < unescaped.size(); ++i) {
    char c = unescaped[i];
    if (quoted) {
      if (c == '\\' && i + 1 < unescaped.size()) {
        arg += unescaped[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        arg += c;
      }
    } else if (c == '"') {
      // An opening quote also starts an argument, so "" yields an empty argument instead of
      // nothing.
      quoted = in_arg = true;
    } else if (c == ' ') {
      if (in_arg) argv.push_back(arg);
      arg.clear();
      in_arg = false;
    } else {
      arg += c;
      in_arg = true;
    }
  }
  if (in_arg) argv.push_back(arg);
  // Field codes are expanded only after splitting, so a URL is never split further. %u and %U
  // become the URL and %% becomes %; other codes vanish, and a lone trailing % stays. For example,
  // /x/100%%u/%%f becomes /x/100%u/%f.
  for (std::string& a : argv) {
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == '%' && i + 1 < a.size()) {
        char code = a[++i];
        out += code == 'u' || code == 'U' ? url : code == '%' ? "%" : "";
      } else {
        out += a[i];
      }
    }
    a = out;
  }
  return argv;
}

class Registration : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so each test gets its own folder.
    char tmpl[] = "/tmp/tovren-register-XXXXXX";
    root_ = mkdtemp(tmpl);
    fs::create_directories(root_ / "bin");
    // Only our stand-in tools are reachable, never the machine's real ones.
    path_.emplace("PATH", (root_ / "bin").string());
  }
  // PATH is restored before the folder holding its tools is deleted.
  void TearDown() override {
    path_.reset();
    fs::remove_all(root_);
  }

  // A stand-in for a system tool that records its arguments, one per line, and exits with `code`.
  void tool(const std::string& name, int code) const {
    // Each run appends its arguments, one per line, to <name>.log in the root, so several runs
    // accumulate in one log.
    fs::path p = root_ / "bin" / name;
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                     << (root_ / (name + ".log")).string() << "'\nexit " << code << "\n";
    // owner_all includes execute, so the script can be run through PATH.
    fs::permissions(p, fs::perms::owner_all);
  }
  // A stand-in whose exit code depends on its last argument.
  void xdg_mime_failing_for(const std::string& last_arg) const {
    // The script's exit status is the result of its final test: nonzero only when the last
    // argument equals last_arg.
    fs::path p = root_ / "bin" / "xdg-mime";
    std::ofstream(p) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '"
                     << (root_ / "xdg-mime.log").string() << "'\n"
                     << "for a in \"$@\"; do last=\"$a\"; done\n[ \"$last\" != '" << last_arg << "' ]\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  std::string log(const std::string& tool) const { return slurp(root_ / (tool + ".log")); }
  // No installed entry here, so registration must write the per-user entry under the temporary
  // root.
  RegistrationTarget target() const {
    return {(root_ / "data/applications").string(), "/opt/tovren/tovren-browser", std::nullopt};
  }
  fs::path entry() const { return root_ / "data/applications/org.tovren.Browser.desktop"; }

  fs::path root_;
  std::optional<ScopedEnv> path_;
};

}  // namespace

TEST(DesktopExec, QuotesThePathSoNothingEscapesTheArgument) {
  struct Case {
    std::string path;
    std::string exec;  // exact Exec value where it is worth spelling out; empty to skip
  } cases[] = {
      {"/usr/bin/tovren-browser", R"("/usr/bin/tovren-browser" %U)"},
      {"/opt/My Apps/tovren", R"("/opt/My Apps/tovren" %U)"},
      // Both quoting levels show: \" for the quote, and every quoting backslash doubled.
      {"/x/a\"b", R"("/x/a\\"b" %U)"},
      {"/x/$HOME`id`", R"("/x/\\$HOME\\`id\\`" %U)"},
      {"/x/back\\slash", R"("/x/back\\\\slash" %U)"},
      {"/x/100%u/%f", R"("/x/100%%u/%%f" %U)"},
      // A path dressed as a file URL or carrying its own quotes and field codes stays one argument.
      {"file:///tmp/\" %u \"--evil", ""},
      {"/x/\"; rm -rf ~; \"", ""},
      {"/x/line\nExec=/bin/evil", ""},
      {"/x/tab\there", ""},
  };
  for (const Case& c : cases) {
    std::string exec = desktop_exec_line(c.path);
    if (!c.exec.empty()) {
      EXPECT_EQ(exec, c.exec) << c.path;
    }
    // A raw newline would end the Exec line and start a new key, so none may appear.
    EXPECT_EQ(exec.find('\n'), std::string::npos) << c.path;
    // The URL holds ? and &, showing that %U expands to it whole and it stays one argument.
    EXPECT_EQ(desktop_argv(exec, "https://example.org/?a=1&b=2"),
              (std::vector<std::string>{c.path, "https://example.org/?a=1&b=2"}))
        << c.path << " -> " << exec;
  }
}

TEST_F(Registration, WritesEntryRegistersBothSchemesAndOpensSettings) {
  tool("xdg-mime", 0);
  tool("gnome-control-center", 0);
  DefaultBrowserRegistration r = register_default_browser(target());

  // The installed entry, line for line, but starting this executable and marked as ours.
  const std::string written = slurp(entry());
  EXPECT_EQ(written, desktop_entry("/opt/tovren/tovren-browser"));
  // The per-user entry is the installed one with the marker inserted as its second line and Exec
  // pointing at this executable.
  std::istringstream installed{std::string(kInstalledDesktopEntry)}, per_user{written};
  std::string want, got;
  std::getline(per_user, got);
  std::getline(installed, want);
  EXPECT_EQ(got, want);
  std::getline(per_user, got);
  EXPECT_EQ(got, kPerUserMarker);
  while (std::getline(installed, want)) {
    ASSERT_TRUE(std::getline(per_user, got));
    EXPECT_EQ(got, want.starts_with("Exec=") ? "Exec=\"/opt/tovren/tovren-browser\" %U" : want);
  }
  // The two entries have the same number of lines once the marker is counted.
  EXPECT_FALSE(std::getline(per_user, got)) << got;
  // Permissions 0644: readable by all, writable by the owner only.
  EXPECT_EQ(fs::status(entry()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // xdg-mime runs twice, first for http, then for https.
  EXPECT_EQ(log("xdg-mime"),
            "default\norg.tovren.Browser.desktop\nx-scheme-handler/http\n"
            "default\norg.tovren.Browser.desktop\nx-scheme-handler/https\n");
  EXPECT_EQ(log("gnome-control-center"), "default-apps\n");
  EXPECT_EQ(
      r.to_json().dump(),
      R"({"registered":true,"openedOsSettings":true,"message":"Registered )" + entry().string() +
          R"( as the http and https handler with xdg-mime and opened the desktop's default-applications settings."})");

  // Again, with the executable moved: the one entry is overwritten, no stray files are left.
  RegistrationTarget moved = target();
  // A path with a space checks that rewriting keeps the quoting.
  moved.executable = "/new place/tovren";
  EXPECT_TRUE(register_default_browser(moved).registered);
  EXPECT_NE(slurp(entry()).find("Exec=\"/new place/tovren\" %U\n"), std::string::npos);
  // Only the one entry remains in the applications folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(Registration, FailuresAreNotReportedAsSuccess) {
  // No xdg-mime at all: the entry is there, but nothing was made the handler.
  auto missing = register_default_browser(target());
  EXPECT_TRUE(fs::exists(entry()));
  EXPECT_FALSE(missing.registered);
  EXPECT_FALSE(missing.opened_os_settings);
  EXPECT_EQ(missing.message, "Wrote " + entry().string() +
                                 " but xdg-mime could not make it the http and https handler, and no "
                                 "default-applications settings could be opened.");

  // The https registration fails: both were still attempted.
  xdg_mime_failing_for("x-scheme-handler/https");
  // With gnome-control-center absent, xfce4-mime-settings alone serves as the settings tool and
  // counts as opened.
  tool("xfce4-mime-settings", 0);
  auto half = register_default_browser(target());
  // Only one of the two schemes registered, so the result is false.
  EXPECT_FALSE(half.registered);
  EXPECT_TRUE(half.opened_os_settings);
  EXPECT_NE(log("xdg-mime").find("x-scheme-handler/https"), std::string::npos);

  // A settings tool that gives up at once did not open anything.
  tool("gnome-control-center", 1);
  // Leaves only the failing gnome-control-center, whose exit code 1 means nothing was opened.
  fs::remove(root_ / "bin/xfce4-mime-settings");
  EXPECT_FALSE(register_default_browser(target()).opened_os_settings);
}

TEST_F(Registration, UnwritableFolderRegistersNothing) {
  tool("xdg-mime", 0);
  // A file named data blocks creating data/applications.
  std::ofstream(root_ / "data") << "a file where a folder should be";
  auto r = register_default_browser(target());
  EXPECT_FALSE(r.registered);
  EXPECT_EQ(r.message.rfind("Nothing was registered because " + entry().string() + " could not be written: ", 0), 0u)
      << r.message;
  // xdg-mime was never run, since it would leave this log.
  EXPECT_FALSE(fs::exists(root_ / "xdg-mime.log"));  // nothing half-registered

  // Without a per-user folder or an installed entry there is nowhere to register, and a message
  // says why.
  auto nowhere = register_default_browser({std::nullopt, "/x", std::nullopt});
  EXPECT_FALSE(nowhere.registered);
  EXPECT_FALSE(nowhere.message.empty());
}

TEST(RegistrationTarget, FolderFromXdgDataHomeOrHome) {
  ScopedEnv home("HOME", "/home/u");
  {
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    // An absolute XDG_DATA_HOME is used directly.
    EXPECT_EQ(RegistrationTarget::for_this_process().applications_dir, "/xdg/data/applications");
  }
  // Unset, empty and relative values are all ignored in favour of HOME/.local/share.
  for (std::optional<std::string> ignored :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("relative/data")}) {
    ScopedEnv data("XDG_DATA_HOME", ignored);
    EXPECT_EQ(RegistrationTarget::for_this_process().applications_dir, "/home/u/.local/share/applications");
  }
  ScopedEnv no_data("XDG_DATA_HOME", std::nullopt);
  ScopedEnv no_home("HOME", std::nullopt);
  // With neither variable set there is no folder, yet the executable is still found.
  RegistrationTarget t = RegistrationTarget::for_this_process();
  EXPECT_FALSE(t.applications_dir.has_value());
  // The running program's own path.
  EXPECT_EQ(t.executable, fs::canonical("/proc/self/exe").string());
}

TEST(InstalledEntry, OnlyForAnInstalledPrefixTheDesktopReads) {
  char tmpl[] = "/tmp/tovren-prefix-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const std::string prefix = (root / "usr").string(), share = prefix + "/share";
  fs::create_directories(prefix + "/bin");
  fs::create_directories(share + "/applications");
  std::ofstream(share + "/applications/org.tovren.Browser.desktop") << kInstalledDesktopEntry;
  fs::create_directories(root / "build/bin");
  // A folder carrying the entry's name, for the case where the entry must be a file.
  fs::create_directories(root / "odd/bin/share/applications/org.tovren.Browser.desktop");  // a folder
  const std::string exe = prefix + "/bin/tovren-browser";
  const std::optional<std::string> installed = share + "/applications/org.tovren.Browser.desktop";

  struct Case {
    std::string executable;
    std::optional<std::string> data_dirs;
    std::optional<std::string> expected;
    const char* why;
  } cases[] = {
      {exe, "/usr/local/share:" + share, installed, "listed among the data folders"},
      {exe, share + "//:/usr/share", installed, "trailing slashes name the same folder"},
      {exe, "/usr/local/share:/usr/share", std::nullopt,
       "prefix not read by the desktop: its entry would not be found"},
      {exe, "usr/share:" + share.substr(1), std::nullopt, "relative folders do not count"},
      {exe, std::nullopt, std::nullopt, "default folders /usr/local/share and /usr/share only"},
      {(root / "build/bin/tovren-browser").string(), (root / "build/share").string(), std::nullopt,
       "a build folder has no installed entry"},
      {(root / "odd/bin/bin/tovren-browser").string(), (root / "odd/bin/share").string(), std::nullopt,
       "the entry must be a file"},
      {prefix + "/libexec/tovren-browser", share, std::nullopt, "not in a bin folder"},
      {"tovren-browser", share, std::nullopt, "no folder at all"},
  };
  for (const Case& c : cases) {
    // Rules the cases pin down: the executable sits in <prefix>/bin, and <prefix>/share appears in
    // the data folders as an absolute path, trailing slashes ignored. When the list is unset, only
    // /usr/local/share and /usr/share count. The entry must be a regular file.
    EXPECT_EQ(installed_entry_for(c.executable, c.data_dirs), c.expected) << c.why;
  }
  fs::remove_all(root);
}

TEST_F(Registration, InstalledBrowserRegistersItsInstalledEntry) {
  tool("xdg-mime", 0);
  const fs::path installed = root_ / "usr/share/applications/org.tovren.Browser.desktop";
  fs::create_directories(installed.parent_path());
  std::ofstream(installed) << kInstalledDesktopEntry;
  RegistrationTarget t = target();
  // With installed_entry set, that entry is used in place of writing a per-user copy.
  t.installed_entry = installed.string();

  // A per-user entry an earlier registration wrote would hide the installed one: it goes.
  EXPECT_TRUE(register_default_browser(target()).registered);
  ASSERT_TRUE(fs::exists(entry()));
  // The per-user entry written by the earlier run is removed, so it cannot hide the installed one.
  DefaultBrowserRegistration r = register_default_browser(t);
  EXPECT_TRUE(r.registered);
  EXPECT_FALSE(fs::exists(entry()));
  // The log spans both runs, so it holds four calls.
  EXPECT_EQ(log("xdg-mime"), std::string() +
                                 "default\norg.tovren.Browser.desktop\nx-scheme-handler/http\n"
                                 "default\norg.tovren.Browser.desktop\nx-scheme-handler/https\n"
                                 "default\norg.tovren.Browser.desktop\nx-scheme-handler/http\n"
                                 "default\norg.tovren.Browser.desktop\nx-scheme-handler/https\n");
  // No settings tool is in PATH here, hence the message's second half.
  EXPECT_EQ(r.message, "Registered the installed " + installed.string() +
                           " as the http and https handler with xdg-mime, and no default-applications settings "
                           "could be opened.");

  // An entry of that name the user made is theirs: it stays, and nothing is written.
  std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine %U\n";
  EXPECT_TRUE(register_default_browser(t).registered);
  EXPECT_EQ(slurp(entry()), "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine %U\n");

  // No per-user folder is needed at all, and a failing xdg-mime is reported as such.
  fs::remove(root_ / "bin/xdg-mime");
  // Without a per-user folder, the installed entry alone is enough; the failure here comes only
  // from xdg-mime being absent.
  t.applications_dir.reset();
  DefaultBrowserRegistration failed = register_default_browser(t);
  EXPECT_FALSE(failed.registered);
  EXPECT_EQ(failed.message.rfind("Found the installed " + installed.string() + " but xdg-mime could not", 0), 0u)
      << failed.message;
}
