// The page inspector on a 2 MB real page served from loopback, against the bare fetch of the
// same page in the same run. Prints inspect ÷ fetch at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <string>

#include "fixture_server.hpp"
#include "page_tools/page_scan.hpp"
#include "page_tools/page_tools.hpp"

namespace {

using tovren::net::HttpClient;
using tovren::net::HttpRequest;

// The saved Wikipedia article (1 MB) twice over: a 2 MB page of real markup.
std::string two_megabyte_page() {
  std::ifstream in(std::string(TOVREN_FIXTURES) + "/page-wikipedia-article-new-zealand.html", std::ios::binary);
  std::string page{std::istreambuf_iterator<char>(in), {}};
  return page + page;
}

struct Setup {
  tovren::testing::FixtureServer server;
  std::unique_ptr<HttpClient> http = std::move(HttpClient::create({})).value();
  std::string page = two_megabyte_page();
  std::string url;
  Setup() {
    server.route("/page", {.body = page});
    url = server.origin() + "/page";
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

void BM_BareFetch(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::promise<std::size_t> done;
    HttpRequest request;
    request.url = s.url;
    request.timeout = std::chrono::seconds(5);
    s.http->send(request, [&](tovren::Result<tovren::net::HttpResponse> r) { done.set_value(r ? r->body.size() : 0); });
    benchmark::DoNotOptimize(done.get_future().get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.page.size()));
}
BENCHMARK(BM_BareFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InspectPage(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    std::promise<std::uint64_t> done;
    tovren::page_tools::inspect_page(*s.http, s.url, [&](tovren::Result<tovren::page_tools::PageInspection> r) {
      done.set_value(r ? r->word_count : 0);
    });
    benchmark::DoNotOptimize(done.get_future().get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.page.size()));
}
BENCHMARK(BM_InspectPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The analysis alone, on the page already in memory: what the inspector adds to the fetch.
void BM_InspectHtmlOnly(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) benchmark::DoNotOptimize(tovren::page_tools::inspect_html(s.url, s.page, 0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.page.size()));
}
BENCHMARK(BM_InspectHtmlOnly)->Unit(benchmark::kMillisecond);

// The single pass alone, per vector instruction set (0 plain, 1 AVX2, 2 AVX-512BW), where
// this processor has it.
void BM_PagePass(benchmark::State& state) {
  auto& s = setup();
  const auto isa = static_cast<tovren::page_tools::ScanIsa>(state.range(0));
  if (!tovren::page_tools::scan_isa_supported(isa)) {
    state.SkipWithError("not supported by this processor");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(tovren::page_tools::scan_page_as(isa, s.page, true));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.page.size()));
}
BENCHMARK(BM_PagePass)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

// Fetch and inspection alternate, pair by pair, so load from elsewhere on the machine hits
// both alike; the ratio printed at the end is the median inspection over the median fetch.
std::vector<double> g_fetch_ms, g_inspect_ms;

double fetch_once(Setup& s) {
  auto t0 = std::chrono::steady_clock::now();
  std::promise<void> done;
  HttpRequest request;
  request.url = s.url;
  request.timeout = std::chrono::seconds(5);
  s.http->send(request, [&](tovren::Result<tovren::net::HttpResponse>) { done.set_value(); });
  done.get_future().get();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double inspect_once(Setup& s) {
  auto t0 = std::chrono::steady_clock::now();
  std::promise<void> done;
  tovren::page_tools::inspect_page(*s.http, s.url,
                                   [&](tovren::Result<tovren::page_tools::PageInspection>) { done.set_value(); });
  done.get_future().get();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_FetchThenInspectPaired(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    g_fetch_ms.push_back(fetch_once(s));
    g_inspect_ms.push_back(inspect_once(s));
  }
}
BENCHMARK(BM_FetchThenInspectPaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

// Keeps each benchmark's mean real time per iteration while printing as usual.
class Recorder : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ms;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        ms[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Recorder recorder;
  benchmark::RunSpecifiedBenchmarks(&recorder);
  auto find = [&](const std::string& prefix) -> double {
    for (const auto& [name, t] : recorder.ms)
      if (name.rfind(prefix, 0) == 0) return t;
    return 0;
  };
  double fetch = find("BM_BareFetch"), inspect = find("BM_InspectPage");
  if (fetch > 0 && inspect > 0)
    std::printf("inspect_page_native / bare fetch, means of separate runs: %.3f\n", inspect / fetch);
  double paired_fetch = median(g_fetch_ms), paired_inspect = median(g_inspect_ms);
  if (paired_fetch > 0)
    std::printf(
        "inspect_page_native / bare fetch (2 MB page, loopback, %zu alternating pairs, medians %.2f / %.2f ms): "
        "%.3f  (target <= 1.3)\n",
        g_fetch_ms.size(), paired_inspect, paired_fetch, paired_inspect / paired_fetch);
  benchmark::Shutdown();
  return 0;
}
