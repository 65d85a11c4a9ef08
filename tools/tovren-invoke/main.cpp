// tovren-invoke: runs browser commands through the real dispatcher and shared objects on a
// headless shell.
//
//   tovren-invoke [--service NAME=ORIGIN]... [--trace-shell] COMMAND ['JSON-ARGS']
//   tovren-invoke [--service NAME=ORIGIN]... [--trace-shell] < lines of "COMMAND JSON-ARGS"
//   tovren-invoke --list-services
//   tovren-invoke --list-commands    every command name of the table, one per line
//   tovren-invoke --list-args        "COMMAND KEY" for every argument key of every command
#include <cstdio>
#include <future>
#include <iostream>
#include <string>

#include "app/app.hpp"
#include "shell/headless/headless_shell.hpp"

namespace {

using tovren::Json;
using tovren::Result;

void usage() {
  std::fprintf(stderr,
               "usage: tovren-invoke [--service NAME=ORIGIN]... [--trace-shell] [COMMAND ['JSON-ARGS']]\n"
               "       tovren-invoke --list-services\n"
               "       tovren-invoke --list-commands | --list-args\n"
               "Without COMMAND, reads lines \"COMMAND JSON-ARGS\" from standard input.\n");
}

// Turns the callback-based dispatch into a blocking call. The promise lives in this frame, and
// future.get() waits until the callback has set it.
Result<Json> call(tovren::app::Dispatcher& dispatcher, const std::string& command, const std::string& args) {
  std::promise<Result<Json>> answer;
  auto future = answer.get_future();
  // An empty args string is sent as "{}".
  dispatcher.dispatch(command, tovren::app::Payload{args.empty() ? "{}" : args, false},
                      [&answer](Result<Json> r) { answer.set_value(std::move(r)); });
  return future.get();
}

}  // namespace

int main(int argc, char** argv) {
  tovren::net::ServiceEndpoints endpoints;
  bool trace = false;
  std::vector<std::string> positional;
  // The list options print and exit at once, so arguments after them are never read.
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--list-commands") {
      for (const auto& command : tovren::app::command_table()) {
        std::printf("%.*s\n", static_cast<int>(command.name.size()), command.name.data());
      }
      return 0;
    } else if (a == "--list-services") {
      for (const auto& [name, origin] : endpoints.all()) std::printf("%s\n", name.c_str());
      return 0;
    } else if (a == "--list-args") {
      for (const auto& command : tovren::app::command_table()) {
        for (const auto& arg : command.args) {
          std::printf("%.*s %.*s\n", int(command.name.size()), command.name.data(), int(arg.key.size()),
                      arg.key.data());
        }
      }
      return 0;
    } else if (a == "--trace-shell") {
      trace = true;
    } else if (a == "--service" || a.rfind("--service=", 0) == 0) {
      // Takes both "--service NAME=ORIGIN" and "--service=NAME=ORIGIN"; substr(10) drops
      // "--service=". A missing value becomes "", which has no '=' and exits with 2.
      std::string service = a == "--service" ? (i + 1 < argc ? argv[++i] : "") : a.substr(10);
      auto eq = service.find('=');
      // The split is at the first '=', so the origin may itself contain '='.
      if (eq == std::string::npos || !endpoints.set(service.substr(0, eq), service.substr(eq + 1))) {
        std::fprintf(stderr, "tovren-invoke: unknown service or bad form in '%s' (see --list-services)\n",
                     service.c_str());
        return 2;
      }
    } else if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (a.rfind("--", 0) == 0) {
      usage();
      return 2;
    } else {
      positional.push_back(a);
    }
  }
  // At most COMMAND and its JSON-ARGS are accepted.
  if (positional.size() > 2) {
    usage();
    return 2;
  }

  // Built only after the loop, so every --service override is already in endpoints.
  auto shared = tovren::app::create_shared_objects(endpoints);
  if (!shared) {
    std::fprintf(stderr, "%s\n", shared.error().c_str());
    return 1;
  }
  tovren::shell::HeadlessShell shell({.has_main_window = true, .trace = trace});
  tovren::app::Dispatcher dispatcher(tovren::app::command_table(), {*shared, shell});

  if (!positional.empty()) {
    auto r = call(dispatcher, positional[0], positional.size() > 1 ? positional[1] : "{}");
    // Drains the shell before printing, so work the command queued has run.
    shell.drain();
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().c_str());
      return 1;
    }
    std::printf("%s\n", tovren::app::to_text(*r).c_str());
    return 0;
  }

  std::string line;
  while (std::getline(std::cin, line)) {
    // Skips blank lines and lines whose first non-blank character is '#'.
    auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    auto space = line.find_first_of(" \t");
    std::string command = line.substr(0, space);
    // Everything after the first blank is the argument text, spaces included; a bare command gets
    // "{}".
    std::string args = space == std::string::npos ? "{}" : line.substr(space + 1);
    auto r = call(dispatcher, command, args);
    shell.drain();
    if (r) {
      std::printf("%s\n", tovren::app::to_text(*r).c_str());
    } else {
      // In line mode, errors go to stdout with a prefix and the loop goes on, so the exit status
      // stays 0.
      std::printf("error: %s\n", r.error().c_str());
    }
    // Flushes each reply so a reader on a pipe sees it before the next line is read.
    std::fflush(stdout);
  }
  return 0;
}
