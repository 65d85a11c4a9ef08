#include <fstream>

#include "tab_fixture.hpp"

namespace tovren::tabs::testing {
namespace {

using SessionWipe = TabFixture;

TEST_F(SessionWipe, WipesArenaClosesEveryTabAndClearsTheMainView) {
  volatile_arena::VolatileSecretArena arena;
  ASSERT_TRUE(arena.store("k", "secret").ok());
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("b", "https://b.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("c", "https://c.test/", 0, 0, 10, 10).ok());
  ASSERT_TRUE(sync("a", "https://a.test/", 0, 0, 10, 10).ok());  // one shown, two hidden
  EXPECT_EQ(get_native_telemetry(registry_).activeWebviews, 3u);
  taken();

  nuke_browsing_session(shell_, registry_, arena);
  EXPECT_EQ(taken(),
            (Log{"tab_wv_a clear-browsing-data", "tab_wv_a close", "tab_wv_b clear-browsing-data", "tab_wv_b close",
                 "tab_wv_c clear-browsing-data", "tab_wv_c close", "main clear-browsing-data"}));
  EXPECT_EQ(registry_.size(), 0u);
  EXPECT_EQ(get_native_telemetry(registry_).activeWebviews, 0u);
  EXPECT_FALSE(shell_.webview_exists("tab_wv_a"));
  EXPECT_FALSE(arena.read("k")->has_value());
  EXPECT_EQ(arena.status()->zeroizationsCount, 1u);

  // The next placement of any tab starts from scratch.
  ASSERT_TRUE(sync("b", "https://b.test/", 1, 2, 3, 4).ok());
  EXPECT_EQ(taken(), (Log{"create tab_wv_b https://b.test/ 1,2 3x4", "tab_wv_b show"}));
}

TEST_F(SessionWipe, WithoutTabsStillWipesArenaAndMainView) {
  volatile_arena::VolatileSecretArena arena;
  nuke_browsing_session(shell_, registry_, arena);
  EXPECT_EQ(taken(), Log{"main clear-browsing-data"});
  EXPECT_EQ(arena.status()->zeroizationsCount, 1u);
}

TEST(NativeTelemetry, MemoryIsMebibytesToOneDecimalHalvesAwayFromZero) {
  const struct {
    std::optional<std::uint64_t> bytes;
    double mb;
    const char* why;
  } cases[] = {
      {105'000'000, 100.1, "100.136 MiB rounds down"},
      {104'857'600, 100.0, "exactly 100 MiB"},
      {1'101'004'800, 1050.0, "1,050 MiB"},
      {262'144, 0.3, "0.25 MiB: a half goes away from zero, not to even"},
      {0, 0.0, "nothing resident"},
      {std::nullopt, 18.5, "unreadable counters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(memory_mb(c.bytes), c.mb);
  }
}

// VmRSS of this process in KiB.
long vm_rss_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(NativeTelemetry, RecordReportsThisProcessAndThisMachine) {
  TabRegistry registry;
  const auto t = get_native_telemetry(registry);
  const auto json = t.to_json();
  std::vector<std::string> keys;
  for (const auto& [k, v] : json.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"memoryMb", "cpuUsagePercent", "activeWebviews", "os", "arch", "engine"}));
  EXPECT_EQ(json["cpuUsagePercent"], 0.4);
  EXPECT_EQ(json["activeWebviews"], 0);
  EXPECT_EQ(json["os"], "linux");
  EXPECT_FALSE(json["engine"].get<std::string>().empty());
#if defined(__x86_64__)
  EXPECT_EQ(json["arch"], "x86_64");
#elif defined(__aarch64__)
  EXPECT_EQ(json["arch"], "aarch64");
#endif
  // The resident set, not the virtual size: within a few MiB of what the kernel reports.
  const double rss_mb = vm_rss_kib() / 1024.0;
  EXPECT_NEAR(t.memoryMb, rss_mb, 4.0);
  EXPECT_EQ(get_native_telemetry(registry).cpuUsagePercent, 0.4);
}

}  // namespace
}  // namespace tovren::tabs::testing
