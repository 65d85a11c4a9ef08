// Runs the real tovren-invoke (its path in TOVREN_INVOKE) with lines on its standard input, the
// way the browser's bridge feeds it: for tests that the process survives what it is sent.
#pragma once

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tovren::testing {

// Its output lines (standard error merged) and its exit status; `args` go on the command line.
inline std::pair<std::vector<std::string>, int> run_invoke(const std::vector<std::string>& lines,
                                                           const std::string& args = "") {
  const std::string input =
      ::testing::TempDir() + "invoke_input_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
  {
    std::ofstream out(input, std::ios::binary);
    for (const auto& l : lines) out << l << '\n';
  }
  const std::string command = std::string("'") + TOVREN_INVOKE + "' " + args + " < '" + input + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> got;
  std::string line;
  for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) {
    if (c == '\n') {
      got.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
  const int status = pipe != nullptr ? pclose(pipe) : -1;
  return {got, status};
}

}  // namespace tovren::testing
