#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/guard.hpp"

namespace tovren::app {
namespace {

TEST(Guard, InitScriptIsTheFileAndTheBundle) {
  std::ifstream in(TOVREN_TAB_PROTECTION_JS, std::ios::binary);
  std::ostringstream file;
  file << in.rdbuf();
  ASSERT_FALSE(file.str().empty());
  EXPECT_EQ(TAB_PROTECTION_SCRIPT, file.str());
  EXPECT_EQ(tab_init_script(""), file.str());
  EXPECT_EQ(tab_init_script("bundle();"), file.str() + "\nbundle();");
}

}  // namespace
}  // namespace tovren::app
