/*
 * Checks the native telemetry record that the tab layer reports. A table of byte counts pins how
 * resident memory becomes mebibytes to one decimal, including the case where the counters cannot
 * be read. A second test builds a record from an empty `TabRegistry` and checks its JSON key
 * order, its fixed fields and the host's system name and architecture. It then compares the
 * reported memory with the kernel's own VmRSS figure.
 */
#include <fstream>

#include "tab_fixture.hpp"

namespace tovren::tabs::testing {
namespace {

// Worked rounding case: 262,144 bytes is 0.25 MiB, which is 2.5 tenths; rounding the half away
// from zero gives 0.3 where round-half-to-even would give 0.2.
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
  // Linux only; if the file cannot be opened, no line is read and the function returns -1.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // `rfind(prefix, 0) == 0` is a prefix test. `substr(6)` leaves the blank-padded number
    // followed by its unit, and `stol` skips the blanks and stops at the unit.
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
  // Comparing a vector rather than a set also pins the order in which the record emits its keys.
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
  // A second record from the same registry must give the same CPU figure, so a repeated call does
  // not change the value.
  EXPECT_EQ(get_native_telemetry(registry).cpuUsagePercent, 0.4);
}

}  // namespace
}  // namespace tovren::tabs::testing
