// scripts_for_url with 20 loaded extensions of 5 match patterns each, against a loop that only
// parses the address and compares its host with the same patterns' hosts; printed as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "extensions/extensions.hpp"
#include "url/url.hpp"

namespace {

namespace fs = std::filesystem;
using tovren::extensions::Mv3ExtensionRegistry;

struct Setup {
  fs::path root;
  Mv3ExtensionRegistry registry;
  std::vector<std::string> pattern_hosts;  // the 100 patterns reduced to their hosts
  std::vector<std::string> urls;

  Setup() {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; tmpl.data()
    // provides one, and root takes the name of the directory that was created.
    std::string tmpl = (fs::temp_directory_path() / "tovren-ext-bench-XXXXXX").string();
    root = mkdtemp(tmpl.data());
    const std::string script(1500, 'x');  // a content script of realistic size
    for (int e = 0; e < 20; ++e) {
      fs::path dir = root / ("ext" + std::to_string(e));
      fs::create_directories(dir);
      std::string matches;
      for (int p = 0; p < 5; ++p) {
        std::string host = "site" + std::to_string(e * 5 + p) + ".example";
        pattern_hosts.push_back(host);
        matches += (p ? ",\"" : "\"") + std::string(p % 2 ? "https://" : "*://*.") + host + "/*\"";
      }
      std::ofstream(dir / "manifest.json")
          << R"({"manifest_version":3,"name":"Ext )" << e << R"(","version":"1.0","content_scripts":[{"matches":[)"
          << matches << R"(],"js":["content.js"]}]})";
      std::ofstream(dir / "content.js") << "/* " << script << " */";
      // Any load failure aborts the program, so both benchmarks always run against all 100
      // patterns.
      if (!registry.load(dir.string()).ok()) std::abort();
    }
    // Mostly pages no extension wants, some that one extension matches.
    for (int i = 0; i < 64; ++i) {
      urls.push_back(i % 4 == 0 ? "https://www.site" + std::to_string(i % 100) + ".example/article/" + std::to_string(i)
                                : "https://news" + std::to_string(i) + ".example.org/a/b?c=" + std::to_string(i));
    }
  }
  // Removes the generated extension tree when the function-local static is destroyed at program
  // exit.
  ~Setup() { fs::remove_all(root); }
};

// The Setup is built on the first call, before the first timed loop, and both benchmarks share it.
Setup& setup() {
  static Setup s;
  return s;
}

void BM_HostCompareOnly(benchmark::State& state) {
  Setup& s = setup();
  std::size_t i = 0;
  for (auto _ : state) {
    // Cycles through the 64 addresses in order, so both benchmarks see the same sequence.
    const std::string& url = s.urls[i++ % s.urls.size()];
    auto parsed = tovren::url::parse(url);
    std::string_view host = parsed->hostname();
    int hits = 0;
    for (const std::string& p : s.pattern_hosts) {
      hits += host == p || (host.size() > p.size() && host.ends_with(p) && host[host.size() - p.size() - 1] == '.');
    }
    benchmark::DoNotOptimize(hits);
  }
}

void BM_ScriptsForUrl(benchmark::State& state) {
  Setup& s = setup();
  std::size_t i = 0;
  for (auto _ : state) {
    // Passing the returned text to DoNotOptimize keeps the compiler from eliding the call.
    std::string out = s.registry.scripts_for_url(s.urls[i++ % s.urls.size()]);
    benchmark::DoNotOptimize(out);
  }
}

BENCHMARK(BM_HostCompareOnly);
BENCHMARK(BM_ScriptsForUrl);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Stores each plain iteration run's adjusted CPU time by benchmark name and ignores aggregate
  // rows.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Iteration) cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto base = cpu_.find("BM_HostCompareOnly");
    auto subject = cpu_.find("BM_ScriptsForUrl");
    // Prints nothing unless both runs were recorded, for example when a benchmark filter leaves
    // one out.
    if (base == cpu_.end() || subject == cpu_.end()) return;
    // The adjusted CPU time is in nanoseconds per iteration, so 1e9 divided by it gives calls per
    // second: 500 ns gives 2,000,000 calls/s.
    std::printf(
        "\nscripts_for_url, 20 extensions x 5 patterns: %.0f calls/s; ratio to host comparison alone %.2f "
        "(target <= 2)\n",
        1e9 / subject->second, subject->second / base->second);
  }

 private:
  std::map<std::string, double> cpu_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
