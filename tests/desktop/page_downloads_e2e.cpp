// The browser page's own exports on a real screen: files the page makes itself (a studio image,
// a QR code, a recording, a note) and saves through save_page_download with a blob: address of
// its own land in the download folder through the same download path as a web download: exact
// bytes, a second one numbered instead of overwriting, a suggested path reduced to its last
// segment, download events with no tab, no part file left. Other addresses and names that name
// nothing are refused.
//
// The product's GTK shell, dispatcher and event router under Xvfb, with a stand-in main page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/app.hpp"
#include "desktop_harness.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "view_probe.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using desktop_harness::check;
using desktop_harness::failures;
using view_probe::eval;
using view_probe::main_view;
using view_probe::wait_until;

// Keeps every download event; save() exports bytes the way the page's own helper does, after
// an await as real exports come (an encoder's callback, a recorder's stop), and answers the
// command's answer or error text.
constexpr const char* kMainPage = R"HTML(<!doctype html><meta charset="utf-8"><title>main</title>
<body><script>
window.seen = [];
window.__TOVREN__.on("download", (d) => window.seen.push(d));
window.save = async (blob, name, url) => {
  await new Promise((r) => setTimeout(r, 50));
  try {
    return await window.__TOVREN__.invoke("save_page_download",
                                          {url: url ?? URL.createObjectURL(blob), fileName: name});
  } catch (e) {
    return "error: " + (e && e.message || e);
  }
};
window.allBytes = () => new Blob([Uint8Array.from({length: 256}, (_, i) => i)],
                                 {type: "application/octet-stream"});
</script>)HTML";

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
  return out;
}

void scenario(tovren::shell::Shell& shell, const std::string& downloads) {
  check(wait_until([&] { return eval(shell, main_view, "typeof window.save") == "\"function\""; }, 30s),
        "the stand-in page is up");
  // The last event of the download saved as `name`, once it ended; an empty object when none did.
  auto finished = [&](const std::string& name) -> Json {
    Json found = Json::object();
    wait_until([&] {
      Json all = Json::parse(eval(shell, main_view, "window.seen"), nullptr, false);
      if (!all.is_array()) return false;
      for (const auto& e : all) {
        if (e.value("fileName", "") == name && e.value("state", "") != "running") found = e;
      }
      return !found.empty();
    });
    return found;
  };

  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);

  // Every byte value, twice under one name: the second is numbered, the first untouched.
  for (const char* expected : {"export.bin", "export (1).bin"}) {
    const std::string id = eval(shell, main_view, "window.save(window.allBytes(), 'export.bin')");
    Json e = finished(expected);
    check(e.value("state", "") == "finished", std::string(expected) + " is saved (" + e.dump() + ")");
    check(id == "\"" + e.value("id", "?") + "\"",
          std::string(expected) + ": the command answers its download id (" + id + ")");
    check(e.value("tabId", "x").empty(), std::string(expected) + " has no tab: the browser page made it");
    check(e.value("path", "") == downloads + "/" + expected, std::string(expected) + " reports its path");
    check(e.value("url", "").rfind("blob:tovren://app/", 0) == 0, std::string(expected) + " came from the page's blob");
    check(read_file(downloads + "/" + expected) == all_bytes, std::string(expected) + " holds every byte exactly");
  }

  // An image the page encodes itself, as the image cleaner and the annotated capture do.
  eval(shell, main_view,
       "new Promise((r) => { const c = document.createElement('canvas'); c.width = 3; c.height = 2;"
       " c.getContext('2d').fillRect(0, 0, 3, 2);"
       " c.toBlob((b) => r(window.save(b, 'tovren-annotated-1.png')), 'image/png'); })");
  check(finished("tovren-annotated-1.png").value("state", "") == "finished", "a canvas image is saved");
  check(read_file(downloads + "/tovren-annotated-1.png").rfind("\x89PNG\r\n", 0) == 0, "as a PNG");

  // Text as the notebook and the SKILL.md export make it, with characters beyond ASCII.
  eval(shell, main_view, "window.save(new Blob(['# Notes \\u00e9\\u2713\\n'], {type: 'text/markdown'}), 'notes.md')");
  check(finished("notes.md").value("state", "") == "finished", "a Markdown note is saved");
  check(read_file(downloads + "/notes.md") == "# Notes \xC3\xA9\xE2\x9C\x93\n", "in UTF-8, byte for byte");

  // A name with a path in it stays inside the folder.
  eval(shell, main_view, "window.save(new Blob(['x']), '../../escaped.txt')");
  check(finished("escaped.txt").value("state", "") == "finished", "a name with a path is saved by its last segment");
  check(!std::filesystem::exists(downloads + "/../escaped.txt") &&
            !std::filesystem::exists(downloads + "/../../escaped.txt"),
        "nothing is written outside the download folder");

  const std::set<std::string> want = {"export.bin", "export (1).bin", "tovren-annotated-1.png", "notes.md",
                                      "escaped.txt"};
  const auto names = folder_names(downloads);
  check(names == want, "the folder holds exactly the saved files (no part file left)");
  if (names != want || failures > 0) {
    for (const auto& n : names) std::printf("     in the folder: %s\n", n.c_str());
    std::printf("     events: %s\n", eval(shell, main_view, "window.seen").c_str());
  }

  // Only the page's own files, under a name that names something.
  const std::pair<std::string, std::string> refused[] = {
      {"window.save(null, 'a.txt', 'https://example.test/a.txt')", "Invalid download address"},
      {"window.save(null, 'a.txt', 'blob:https://example.test/0b5e')", "Invalid download address"},
      {"window.save(null, 'a.txt', 'file:///etc/hostname')", "Invalid download address"},
      {"window.save(new Blob(['x']), '../..')", "Invalid file name"},
      {"window.save(new Blob(['x']), '')", "Invalid file name"},
  };
  for (const auto& [script, error] : refused) {
    const std::string answer = eval(shell, main_view, script);
    check(answer.find("error: " + error) != std::string::npos, script + " is refused (" + answer + ")");
  }
  std::this_thread::sleep_for(1s);
  check(folder_names(downloads) == want, "and saves nothing");
}

}  // namespace

int main() {
  const auto home = desktop_harness::fresh_home("tovren-page-downloads");
  if (!home) return 2;
  const std::string downloads = *home + "/downloads";
  tovren::shell::WindowConfig config;
  config.download_dir = downloads;
  std::thread driver;
  (void)tovren::app::run([&](const auto& attach) {
    return tovren::shell::run_gtk_shell(
        config, desktop_harness::own_pages(kMainPage), [&](tovren::shell::Shell& shell) {
          auto handler = attach(shell);
          driver = std::thread([&shell, downloads] {
            scenario(shell, downloads);
            std::printf("%s (%d failed)\n", failures == 0 ? "PASSED" : "FAILED", failures);
            std::fflush(stdout);
            std::_Exit(failures == 0 ? 0 : 1);
          });
          return handler;
        });
  });
  return 3;
}
