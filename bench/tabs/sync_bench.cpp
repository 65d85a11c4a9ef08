// The placement the page sends on every scroll and resize: a tab that already has its web
// view, at an unchanged address. Measured against posting the same move, resize and show
// straight to the UI thread, and printed as a ratio of the two from the same run.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "network_shield/network_shield.hpp"
#include "shell/headless/headless_shell.hpp"
#include "tabs/tabs.hpp"
#include "url/url.hpp"

namespace {

using namespace tovren;

// The real shield check (parse, tracker lookup, parameter stripping) stands in front, as in
// the browser, so the ratio includes everything the call does before it posts.
tabs::TabServices services(network_shield::NetworkShieldTelemetry& shield) {
  tabs::TabServices s;
  s.guard = [&shield](std::string_view address, std::size_t& stripped) -> Result<std::string> {
    auto verdict = network_shield::check_url(address, shield);
    stripped = verdict.removed_params.size();
    if (verdict.is_blocked) return Error{"blocked"};
    return std::move(verdict.clean_url);
  };
  s.recount = [&shield](std::size_t stripped) {
    if (stripped != 0) shield.params_stripped.fetch_add(stripped, std::memory_order_relaxed);
  };
  s.scripts_for_url = [](std::string_view) { return std::string(); };
  s.init_script = [](std::string_view) { return std::string("/* protective script */"); };
  return s;
}

// Which shield stands in front of the placement.
enum Shield { kPassThrough = 0, kCheckUrl = 1, kWithExceptions = 2 };

struct Setup {
  shell::HeadlessShell shell;
  tabs::TabRegistry registry;
  network_shield::NetworkShieldTelemetry shield;
  network_shield::ShieldExceptions exceptions;
  tabs::TabServices svc = services(shield);
  tabs::NativeTabWebviewBounds bounds{"tab-1", "https://www.example.test/articles/42?page=2", 0, 96, 1280, 720, true};
  explicit Setup(int other_tabs, int mode = kCheckUrl) {
    // Without the shield: what the placement itself costs on top of its three requests.
    if (mode == kPassThrough) {
      svc.guard = [](std::string_view a, std::size_t&) -> Result<std::string> { return std::string(a); };
      svc.recount = nullptr;
    }
    // The browser's guard with sites the user turned the shield off for (none of them this
    // tab's), and what the placement asks of them.
    if (mode == kWithExceptions) {
      (void)exceptions.replace({"shop.example", "news.example.co.uk", "127.0.0.1"});
      svc.guard = [this](std::string_view address, std::size_t& stripped) {
        return network_shield::guard_navigation(address, shield, exceptions, {}, &stripped);
      };
      svc.shield_off = [this](std::string_view url) { return exceptions.covers(url); };
      svc.verdict_epoch = [this] { return exceptions.generation(); };
    }
    for (int i = 0; i < other_tabs; ++i) {
      auto b = bounds;
      b.tabId = "other-" + std::to_string(i);
      (void)tabs::sync_tab_webview(shell, registry, svc, b);
    }
    (void)tabs::sync_tab_webview(shell, registry, svc, bounds);
    shell.drain();
    shell.clear_log();
  }
  // The headless shell keeps a line per request; keep that from growing without end. The
  // wait for the UI thread is not the caller's time and stays off the clock.
  void trim(benchmark::State& state, std::int64_t i) {
    if ((i & 4095) == 4095) {
      state.PauseTiming();
      shell.drain();
      shell.clear_log();
      state.ResumeTiming();
    }
  }
};

void BM_PostMoveResizeShow(benchmark::State& state) {
  Setup s(0);
  const std::string label = tabs::tab_webview_label(s.bounds.tabId);
  std::int64_t i = 0;
  for (auto _ : state) {
    s.shell.request(label, shell::req::Move{s.bounds.x, s.bounds.y});
    s.shell.request(label, shell::req::Resize{s.bounds.width, s.bounds.height});
    s.shell.request(label, shell::req::Show{});
    s.trim(state, i++);
  }
  s.shell.drain();
}

void BM_SyncUnchangedTab(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::int64_t i = 0;
  for (auto _ : state) {
    auto r = tabs::sync_tab_webview(s.shell, s.registry, s.svc, s.bounds);
    benchmark::DoNotOptimize(r);
    s.trim(state, i++);
  }
  s.shell.drain();
}

void BM_CheckUrlOnly(benchmark::State& state) {
  network_shield::NetworkShieldTelemetry shield;
  for (auto _ : state)
    benchmark::DoNotOptimize(network_shield::check_url("https://www.example.test/articles/42?page=2", shield));
}
void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(url::parse("https://www.example.test/articles/42?page=2"));
}
BENCHMARK(BM_CheckUrlOnly);
BENCHMARK(BM_ParseOnly);
BENCHMARK(BM_PostMoveResizeShow);
// Args: other tab web views, and the shield: check_url (1), a pass-through (0), or the
// browser's guard with three sites the user turned the shield off for (2).
BENCHMARK(BM_SyncUnchangedTab)->Args({0, 1})->Args({4, 1})->Args({0, 0})->Args({0, 2});

// Collects the time per iteration of each run and prints the ratios at the end: real time
// (what the caller waits) and the calling thread's CPU time (steadier on a busy machine).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      times_[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto base = times_.find("BM_PostMoveResizeShow");
    if (base == times_.end()) return;
    const auto [base_real, base_cpu] = base->second;
    std::printf(
        "\nsync_tab_webview for an existing tab at an unchanged address, against posting\n"
        "move+resize+show directly (ratio of real time / of caller CPU time):\n");
    const std::pair<const char*, const char*> rows[] = {
        {"BM_SyncUnchangedTab/0/1", "one tab, real shield check"},
        {"BM_SyncUnchangedTab/4/1", "4 other tab web views (4 more hides)"},
        {"BM_SyncUnchangedTab/0/0", "one tab, shield check left out"},
        {"BM_SyncUnchangedTab/0/2", "one tab, guard with 3 sites shield-off"},
    };
    for (const auto& [name, what] : rows) {
      auto it = times_.find(name);
      if (it == times_.end()) continue;
      const auto [real, cpu] = it->second;
      std::printf("  %-38s %9.0f calls/s  ratio %.2f / %.2f\n", what, 1e9 / real, real / base_real, cpu / base_cpu);
    }
    std::printf("  target: ratio <= 1.5\n");
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
