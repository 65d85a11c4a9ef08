/*
 * Reads the arguments into a CommandLine in a single pass, then prints the usage or version text
 * when that is what was asked for.
 */
#include "launcher/command_line.hpp"

#include <cstdio>
#include <string_view>

#include "tabs/tabs.hpp"

namespace tovren::launcher {

CommandLine read_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool options_done = false;
  for (const std::string& arg : args) {
    // Returns at once, so arguments after --help or --version are never read or reported.
    if (!options_done && (arg == "--help" || arg == "-h")) {
      line.ask = CommandLine::Ask::Help;
      return line;
    }
    if (!options_done && (arg == "--version" || arg == "-V")) {
      line.ask = CommandLine::Ask::Version;
      return line;
    }
    if (!options_done && arg == "--") {
      options_done = true;
      continue;
    }
    // A lone "-" is not an option and goes on to the address check. After "--", even "-x" is tried
    // as an address.
    if (!options_done && arg.size() > 1 && arg.front() == '-') {
      line.complaints.push_back("tovren-browser: unknown option " + arg + " (see --help)");
      continue;
    }
    // Whatever tabs::launcher_address rejects becomes a complaint, and reading goes on with the
    // next argument.
    if (auto address = tabs::launcher_address(arg)) {
      line.addresses.push_back(std::move(*address));
    } else {
      line.complaints.push_back("tovren-browser: not a web address, skipped: " + arg);
    }
  }
  return line;
}

bool answer_help_or_version(const CommandLine& line) {
  if (line.ask == CommandLine::Ask::Help) {
    // fputs adds no newline because kUsage ends with its own; puts below adds the one kVersion
    // lacks.
    std::fputs(kUsage, stdout);
    return true;
  }
  if (line.ask == CommandLine::Ask::Version) {
    std::puts(kVersion);
    return true;
  }
  return false;
}

}  // namespace tovren::launcher
