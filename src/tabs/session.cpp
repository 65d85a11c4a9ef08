// Closing every tab web view at once, and the telemetry record polled by the browser page.
#include <sys/utsname.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string_view>

#include "tabs/tabs.hpp"

namespace tovren::tabs {
namespace {

constexpr std::string_view kEngine = "Tovren native core (C++20) with the WebKitGTK system webview";

}  // namespace

void clear_and_close_all_tab_webviews(shell::Shell& shell, TabRegistry& registry) {
  // Labels without a live view are skipped but still dropped, since drain_locked empties the
  // registry after the loop.
  registry.drain_locked([&](const std::string& label) {
    if (!shell.webview_exists(label)) return;
    shell.request(label, shell::req::ClearBrowsingData{});
    shell.request(label, shell::req::Close{});
  });
}

nlohmann::ordered_json NativeTelemetry::to_json() const {
  nlohmann::ordered_json j;
  j["memoryMb"] = memoryMb;
  j["cpuUsagePercent"] = cpuUsagePercent;
  j["activeWebviews"] = activeWebviews;
  j["os"] = os;
  j["arch"] = arch;
  j["engine"] = engine;
  return j;
}

std::optional<std::uint64_t> resident_set_bytes() {
  // statm: size resident shared text lib data dt, in pages.
  std::FILE* f = std::fopen("/proc/self/statm", "re");
  if (f == nullptr) return std::nullopt;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const int fields = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  const long page = sysconf(_SC_PAGESIZE);
  // A failed read and an unknown page size both give nullopt, which memory_mb turns into
  // kFallbackMemoryMb.
  if (fields != 2 || page <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(page);
}

// Example: 52,480,000 bytes / 1,048,576 = 50.0488 MiB. Times 10 gives 500.488, which rounds to
// 500, so 50.0 is reported.
double memory_mb(std::optional<std::uint64_t> bytes) {
  if (!bytes) return kFallbackMemoryMb;
  // std::round goes half away from zero.
  return std::round(static_cast<double>(*bytes) / 1048576.0 * 10.0) / 10.0;
}

std::string machine_arch() {
  utsname u{};
  // A failed uname reports "unknown".
  if (uname(&u) != 0) return "unknown";
  const std::string_view m = u.machine;
  if (m == "x86_64" || m == "amd64") return "x86_64";
  if (m == "aarch64" || m == "arm64" || m == "aarch64_be") return "aarch64";
  if (m == "i386" || m == "i486" || m == "i586" || m == "i686") return "x86";
  // Any machine name starting "armv", such as "armv7l", maps to "arm".
  if (m.starts_with("armv") || m == "arm") return "arm";
  if (m == "ppc64" || m == "ppc64le") return "powerpc64";
  if (m == "ppc") return "powerpc";
  if (m == "mips64") return "mips64";
  return std::string(m);  // riscv64, s390x, loongarch64, ... are already so named
}

NativeTelemetry get_native_telemetry(const TabRegistry& registry) {
  NativeTelemetry t;
  // Counts registry entries, not views that exist in the shell. cpuUsagePercent keeps its default.
  t.activeWebviews = registry.size();
  t.memoryMb = memory_mb(resident_set_bytes());
  t.os = "linux";
  t.arch = machine_arch();
  t.engine = std::string(kEngine);
  return t;
}

}  // namespace tovren::tabs
