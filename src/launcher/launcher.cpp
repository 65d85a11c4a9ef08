// tovren-browser [ADDRESS...]: the program people start. When the browser already runs in this
// session, its addresses are handed to it and this process ends at once, without loading the
// toolkit or the web engine; otherwise this process becomes the browser (the engine program,
// which checks again, so that two launches at the same moment still make one browser).
#include <gio/gio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "launcher/command_line.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace {

// Whether a browser holds the application's name on the session bus.
bool browser_running(GDBusConnection* bus, const std::string& id) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", id.c_str()), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return false;
  }
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

// Hands `addresses` to the running browser: the exit status to end with, or nullopt when no
// browser runs (or none could be reached) and this process must become one.
std::optional<int> hand_over(const std::vector<std::string>& addresses) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return std::nullopt;
  const std::string id(tovren::shell::kApplicationId);
  if (!browser_running(bus, id)) {
    g_object_unref(bus);
    return std::nullopt;
  }
  GApplication* app = g_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  std::optional<int> status;
  if (g_application_register(app, nullptr, nullptr) && g_application_get_is_remote(app)) {
    std::vector<std::string> copies = {"tovren-browser"};
    copies.insert(copies.end(), addresses.begin(), addresses.end());
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    status = g_application_run(app, static_cast<int>(argv.size() - 1), argv.data());
  }
  // When the browser ended meanwhile, this process held the name for a moment: it is
  // released with the connection when the engine takes over the process.
  g_object_unref(app);
  g_object_unref(bus);
  return status;
}

// The engine program, installed beside this one as ../<libexec>/tovren-browser/.
std::string engine_path() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  std::string dir(self, static_cast<std::size_t>(n));
  dir.erase(dir.rfind('/'));
  return dir + "/../" TOVREN_ENGINE_DIR "/tovren-browser-engine";
}

}  // namespace

int main(int argc, char** argv) {
  const auto line = tovren::launcher::read_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (tovren::launcher::answer_help_or_version(line)) return 0;
  if (auto status = hand_over(line.addresses)) {
    for (const auto& complaint : line.complaints) std::fprintf(stderr, "%s\n", complaint.c_str());
    return *status;
  }
  // The engine reads the same arguments again and says what it skips.
  const std::string engine = engine_path();
  argv[0] = const_cast<char*>(engine.c_str());
  execv(engine.c_str(), argv);
  std::fprintf(stderr, "tovren-browser: cannot start %s: %s\n", engine.c_str(), std::strerror(errno));
  return 1;
}
