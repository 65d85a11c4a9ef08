// What `tovren-browser [OPTION...] [ADDRESS...]` asks for. Read the same way by the launcher,
// which hands addresses to a browser already running, and by the browser itself.
#pragma once

#include <string>
#include <vector>

namespace tovren::launcher {

inline constexpr const char* kUsage =
    "Usage: tovren-browser [OPTION...] [ADDRESS...]\n"
    "Tovren Browser, a privacy-first web browser.\n"
    "\n"
    "Each ADDRESS (an http or https address, or a host name) opens in a new tab. When the\n"
    "browser is already running, the addresses open there.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";
inline constexpr const char* kVersion = "Tovren Browser 5.4.0";

struct CommandLine {
  enum class Ask { Run, Help, Version };
  Ask ask = Ask::Run;
  // Each as the full address to open (a bare host name gets https://), in order.
  std::vector<std::string> addresses;
  // One line each for standard error: options not known, arguments that are no web address.
  std::vector<std::string> complaints;
};

// Reads the arguments after the program's name. "--" ends the options; --help and --version
// win over everything after them.
[[nodiscard]] CommandLine read_command_line(const std::vector<std::string>& args);

// Prints the help or the version when that is what `line` asks for: true when it did, and the
// program then ends with status 0.
bool answer_help_or_version(const CommandLine& line);

}  // namespace tovren::launcher
