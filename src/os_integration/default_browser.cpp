// Default-browser registration on freedesktop systems: a desktop entry that declares the
// http/https scheme handlers, xdg-mime to make it the handler, and the desktop's own
// default-applications settings so the user can confirm the choice.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "common/env.hpp"
#include "os_integration/default_browser_entry.hpp"
#include "os_integration/os_integration.hpp"
#include "text/text.hpp"

extern char** environ;

namespace tovren::os_integration {
namespace {

using Argv = std::vector<std::string>;

// Owns the posix_spawn file actions for a child whose standard streams go to /dev/null.
class QuietStreams {
 public:
  QuietStreams() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
  }
  ~QuietStreams() { posix_spawn_file_actions_destroy(&actions_); }
  QuietStreams(const QuietStreams&) = delete;
  QuietStreams& operator=(const QuietStreams&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Starts `argv[0]` (looked up in PATH) with exactly these arguments: no shell is involved, so
// nothing in an argument is ever interpreted. Returns the child's pid, or nullopt when it
// could not be started (glibc reports a failed exec here too).
std::optional<pid_t> spawn(const Argv& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  QuietStreams streams;
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], streams.get(), nullptr, args.data(), environ) != 0) return std::nullopt;
  return pid;
}

// Runs a child to its end; true when it exited with status 0.
bool run_to_success(const Argv& argv) {
  auto pid = spawn(argv);
  if (!pid) return false;
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Settings windows stay open until the user closes them, so they are not waited for. A tool
// that gives up at once (no display, unknown panel) counts as not opened.
bool open_settings_window(const Argv& argv) {
  auto pid = spawn(argv);
  if (!pid) return false;
  using namespace std::chrono_literals;
  for (auto waited = 0ms; waited < 400ms; waited += 20ms) {
    int status = 0;
    pid_t r = ::waitpid(*pid, &status, WNOHANG);
    if (r == *pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (r < 0 && errno != EINTR) return false;
    std::this_thread::sleep_for(20ms);
  }
  // Still open: reap it whenever the user closes it.
  std::thread([p = *pid] {
    int status = 0;
    while (::waitpid(p, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

// The default-applications settings of the common desktops, in the order tried.
const std::array<Argv, 4>& settings_tools() {
  static const std::array<Argv, 4> tools{
      Argv{"gnome-control-center", "default-apps"},
      Argv{"systemsettings", "kcm_componentchooser"},
      Argv{"systemsettings5", "componentchooser"},
      Argv{"xfce4-mime-settings"},
  };
  return tools;
}

bool open_default_apps_settings() {
  for (const Argv& tool : settings_tools()) {
    if (open_settings_window(tool)) return true;
  }
  return false;
}

// mkdir -p; new folders are private to the user, as the XDG base directories ask.
bool make_dirs(const std::string& path) {
  for (std::size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string prefix = path.substr(0, pos);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

struct FdCloser {
  int fd = -1;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes `content` to `path` through a temporary file in the same folder, so a reader never
// sees half an entry. Returns the system's description of a failure.
Result<void> write_file_atomically(const std::string& dir, const std::string& path, const std::string& content) {
  if (!make_dirs(dir)) return Error{std::strerror(errno)};
  std::string tmp = dir + "/." + std::string(kDesktopEntryName) + ".XXXXXX";
  FdCloser file{::mkstemp(tmp.data())};
  if (file.fd < 0) return Error{std::strerror(errno)};
  auto fail = [&tmp](int err) -> Result<void> {
    ::unlink(tmp.c_str());
    return Error{std::strerror(err)};
  };
  if (::fchmod(file.fd, 0644) != 0) return fail(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(file.fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(file.fd) != 0) {
    file.fd = -1;
    return fail(errno);
  }
  file.fd = -1;
  if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
  return {};
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Up to `limit` bytes of a file; a desktop entry is a few hundred.
std::string read_head(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

bool has_line(std::string_view text, std::string_view line) {
  for (std::size_t pos = 0; pos <= text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (text.substr(pos, end - pos) == line) return true;
    pos = end + 1;
  }
  return false;
}

// "/usr/share/" and "/usr/share" name the same folder.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// A per-user entry of ours that would hide the installed one goes; anything else stays.
void remove_per_user_entry(const std::optional<std::string>& applications_dir) {
  if (!applications_dir) return;
  const std::string path = *applications_dir + "/" + std::string(kDesktopEntryName);
  if (is_regular_file(path) && has_line(read_head(path, 64 * 1024), kPerUserMarker)) ::unlink(path.c_str());
}

// xdg-mime for both schemes; both are always attempted, one failing does not skip the other.
bool make_handler_for_web_addresses() {
  const std::string entry(kDesktopEntryName);
  bool http = run_to_success({"xdg-mime", "default", entry, "x-scheme-handler/http"});
  bool https = run_to_success({"xdg-mime", "default", entry, "x-scheme-handler/https"});
  return http && https;
}

}  // namespace

Json DefaultBrowserRegistration::to_json() const {
  Json j;
  j["registered"] = registered;
  j["openedOsSettings"] = opened_os_settings;
  j["message"] = message;
  return j;
}

RegistrationTarget RegistrationTarget::for_this_process() {
  RegistrationTarget target;
  // XDG base directories: a relative XDG_DATA_HOME is ignored.
  auto data_home = non_empty_env("XDG_DATA_HOME");
  if (!data_home || data_home->front() != '/') {
    auto home = non_empty_env("HOME");
    data_home = home ? std::optional(*home + "/.local/share") : std::nullopt;
  }
  if (data_home) target.applications_dir = *data_home + "/applications";

  std::string exe(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n > 0 && static_cast<std::size_t>(n) < exe.size()) {
    exe.resize(static_cast<std::size_t>(n));
    target.executable = text::to_utf8_lossy(exe);
    target.installed_entry = installed_entry_for(exe, non_empty_env("XDG_DATA_DIRS"));
  } else {
    target.executable = "tovren-browser";
  }
  return target;
}

std::optional<std::string> installed_entry_for(std::string_view executable,
                                               std::optional<std::string_view> xdg_data_dirs) {
  std::size_t slash = executable.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view bin = executable.substr(0, slash);
  std::size_t bin_slash = bin.rfind('/');
  if (bin_slash == std::string_view::npos || bin.substr(bin_slash + 1) != "bin") return std::nullopt;
  const std::string share = std::string(bin.substr(0, bin_slash)) + "/share";

  // XDG base-directory rules: an unset or empty XDG_DATA_DIRS means
  // "/usr/local/share/:/usr/share/"; entries that are not absolute are ignored.
  std::string_view dirs = xdg_data_dirs && !xdg_data_dirs->empty() ? *xdg_data_dirs : "/usr/local/share/:/usr/share/";
  bool listed = false;
  for (std::size_t pos = 0; pos <= dirs.size() && !listed;) {
    std::size_t end = dirs.find(':', pos);
    if (end == std::string_view::npos) end = dirs.size();
    std::string_view dir = dirs.substr(pos, end - pos);
    listed = !dir.empty() && dir.front() == '/' && without_trailing_slashes(dir) == share;
    pos = end + 1;
  }
  if (!listed) return std::nullopt;
  std::string entry = share + "/applications/" + std::string(kDesktopEntryName);
  if (!is_regular_file(entry)) return std::nullopt;
  return entry;
}

// freedesktop.org Desktop Entry format, section "The Exec key": inside a double-quoted
// argument the characters '"', '`', '$' and '\' are escaped with a backslash, and a literal
// '%' is written "%%". The value as a whole then follows the string escapes ("\\", "\n",
// "\t", "\r"), which are undone first when the file is read, so every quoting backslash is
// itself doubled.
static std::string quote_exec_program(std::string_view executable) {
  std::string quoted = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\':
        value += "\\\\";
        break;
      case '\n':
        value += "\\n";
        break;
      case '\t':
        value += "\\t";
        break;
      case '\r':
        value += "\\r";
        break;
      default:
        value += c;
    }
  }
  return value;
}

std::string desktop_exec_line(std::string_view executable) { return quote_exec_program(executable) + " %U"; }

std::string desktop_entry(std::string_view executable) {
  // The installed entry starts the program found on PATH ("Exec=tovren-browser %U"); this one
  // starts `executable` with the same arguments, in the main group and in every action.
  const std::string program = quote_exec_program(executable);
  std::string out;
  std::string_view text = kInstalledDesktopEntry;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (line.starts_with("Exec=")) {
      std::string_view args = line.substr(5);
      std::size_t blank = args.find(' ');
      out += "Exec=" + program + std::string(blank == args.npos ? "" : args.substr(blank));
    } else {
      out += line;
    }
    out += '\n';
    if (line == "[Desktop Entry]") out += std::string(kPerUserMarker) + "\n";
    pos = end + 1;
  }
  return out;
}

DefaultBrowserRegistration register_default_browser(const RegistrationTarget& target) {
  DefaultBrowserRegistration result;
  std::string path;
  if (target.installed_entry) {
    // The installed entry already says everything; a per-user copy would only show twice.
    path = *target.installed_entry;
    remove_per_user_entry(target.applications_dir);
  } else {
    if (!target.applications_dir) {
      result.message = "Nothing was registered because neither XDG_DATA_HOME nor HOME tells where desktop entries go.";
      return result;
    }
    path = *target.applications_dir + "/" + std::string(kDesktopEntryName);
    if (auto written = write_file_atomically(*target.applications_dir, path, desktop_entry(target.executable));
        !written) {
      result.message = "Nothing was registered because " + path + " could not be written: " + written.error() + ".";
      return result;
    }
  }

  result.registered = make_handler_for_web_addresses();
  result.opened_os_settings = open_default_apps_settings();

  const std::string settings = result.opened_os_settings ? " and opened the desktop's default-applications settings."
                                                         : ", and no default-applications settings could be opened.";
  if (target.installed_entry) {
    result.message =
        result.registered
            ? "Registered the installed " + path + " as the http and https handler with xdg-mime" + settings
            : "Found the installed " + path + " but xdg-mime could not make it the http and https handler" + settings;
  } else {
    result.message = result.registered
                         ? "Registered " + path + " as the http and https handler with xdg-mime" + settings
                         : "Wrote " + path + " but xdg-mime could not make it the http and https handler" + settings;
  }
  return result;
}

}  // namespace tovren::os_integration
