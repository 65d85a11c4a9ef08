// check_url over a realistic mix of 10,000 addresses, against parsing the same addresses
// alone, printed as a ratio of the two from the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "network_shield/network_shield.hpp"
#include "url/url.hpp"

namespace {

using tovren::network_shield::check_url;
using tovren::network_shield::NetworkShieldTelemetry;

// Roughly what a browsing session hands the guard: mostly ordinary pages, many with ordinary
// queries, about one in eight a tracker host and one in six carrying campaign parameters.
std::vector<std::string> make_addresses() {
  const char* sites[] = {"en.wikipedia.org", "www.bbc.co.uk",      "github.com",        "news.ycombinator.com",
                         "docs.python.org",  "www.nytimes.com",    "stackoverflow.com", "www.amazon.com",
                         "mail.example.org", "shop.example.co.jp", "www.reddit.com",    "developer.mozilla.org"};
  const char* trackers[] = {"www.google-analytics.com", "securepubads.g.doubleclick.net",
                            "connect.facebook.net",     "static.hotjar.com",
                            "cdn.segment.com",          "bat.bing.com",
                            "px.ads.linkedin.com",      "sb.scorecardresearch.com"};
  const char* paths[] = {"/",
                         "/wiki/Main_Page",
                         "/news/world-europe-12345678",
                         "/questions/11227809/why-is-it-faster",
                         "/search",
                         "/en-US/docs/Web/API/fetch",
                         "/r/programming/comments/abc123/title/",
                         "/product/B08N5WRWNW/ref=sr_1_1"};
  const char* queries[] = {
      "", "", "", "?q=c%2B%2B+templates&page=2", "?id=42", "?s=caf%C3%A9&lang=fr", "?ref=home&sort=new"};
  const char* tracking[] = {"?utm_source=newsletter&utm_medium=email&utm_campaign=spring", "?gclid=Cj0KCQiA&q=shoes",
                            "?fbclid=IwAR2xyz", "?id=7&mc_cid=abc&mc_eid=def", "?_hsenc=p2ANqtz&_hsmi=123"};
  std::mt19937 rng(20240611);
  auto pick = [&rng](auto& arr) { return arr[rng() % std::size(arr)]; };
  std::vector<std::string> out;
  out.reserve(10000);
  for (int i = 0; i < 10000; ++i) {
    unsigned kind = rng() % 48;
    std::string scheme = rng() % 10 == 0 ? "" : "https://";  // some typed without a scheme
    std::string host = kind < 6 ? pick(trackers) : pick(sites);
    std::string query = kind >= 40 ? pick(tracking) : pick(queries);
    std::string fragment = rng() % 8 == 0 ? "#section-2" : "";
    out.push_back(scheme + host + pick(paths) + query + fragment);
  }
  return out;
}

const std::vector<std::string>& addresses() {
  static const std::vector<std::string> list = make_addresses();
  return list;
}

// The baseline: the parse check_url does itself (with the scheme added the same way).
void BM_ParseOnly(benchmark::State& state) {
  const auto& list = addresses();
  std::vector<std::string> with_scheme;
  for (const auto& a : list) with_scheme.push_back(a.starts_with("https://") ? a : "https://" + a);
  for (auto _ : state) {
    for (const auto& a : with_scheme) {
      auto u = tovren::url::parse(a);
      benchmark::DoNotOptimize(u);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}

void BM_CheckUrl(benchmark::State& state) {
  const auto& list = addresses();
  NetworkShieldTelemetry telemetry;
  for (auto _ : state) {
    for (const auto& a : list) {
      auto v = check_url(a, telemetry);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}

// The navigation guard as the browser runs it, with three sites the user turned the shield off
// for: one of them (example.org) is in the mix, so about one address in twelve goes through
// unchecked and the rest pay the site lookup on top of check_url.
void BM_GuardWithExceptions(benchmark::State& state) {
  const auto& list = addresses();
  NetworkShieldTelemetry telemetry;
  tovren::network_shield::ShieldExceptions exceptions;
  (void)exceptions.replace({"example.org", "shop.test", "news.example.co.uk"});
  for (auto _ : state) {
    for (const auto& a : list) {
      auto v = tovren::network_shield::guard_navigation(a, telemetry, exceptions, {});
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}

double thread_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Both passes in turn within each iteration, timed on this thread's CPU clock, so a busy
// machine slows baseline and subject alike; the ratio is reported as a counter.
void BM_Interleaved(benchmark::State& state) {
  const auto& list = addresses();
  std::vector<std::string> with_scheme;
  for (const auto& a : list) with_scheme.push_back(a.starts_with("https://") ? a : "https://" + a);
  NetworkShieldTelemetry telemetry;
  double parse_ms = 0;
  double check_ms = 0;
  for (auto _ : state) {
    double t0 = thread_cpu_ms();
    for (const auto& a : with_scheme) {
      auto u = tovren::url::parse(a);
      benchmark::DoNotOptimize(u);
    }
    double t1 = thread_cpu_ms();
    for (const auto& a : list) {
      auto v = check_url(a, telemetry);
      benchmark::DoNotOptimize(v);
    }
    double t2 = thread_cpu_ms();
    parse_ms += t1 - t0;
    check_ms += t2 - t1;
  }
  state.counters["ratio"] = check_ms / parse_ms;
  state.counters["check_calls_per_s"] = list.size() * state.iterations() / (check_ms / 1e3);
}

BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckUrl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Interleaved)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GuardWithExceptions)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      cpu_[r.benchmark_name()] = r.GetAdjustedCPUTime();
      if (auto it = r.counters.find("ratio"); it != r.counters.end()) {
        interleaved_ratio_ = it->second;
        interleaved_rate_ = r.counters.at("check_calls_per_s");
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    auto base = cpu_.find("BM_ParseOnly");
    auto check = cpu_.find("BM_CheckUrl");
    if (base == cpu_.end() || check == cpu_.end()) return;
    // Adjusted times are in the benchmark's unit (ms) per pass over the 10,000 addresses.
    const double per_second = 10000.0 * 1000.0 / check->second;
    std::printf(
        "\ncheck_url on 10,000 mixed addresses: %.0f calls/s on one core; "
        "ratio to parsing alone %.2f (target <= 1.6)\n",
        per_second, check->second / base->second);
    if (auto guard = cpu_.find("BM_GuardWithExceptions"); guard != cpu_.end()) {
      std::printf("guard with 3 sites shield-off on the same addresses: %.0f calls/s; ratio to parsing alone %.2f\n",
                  10000.0 * 1000.0 / guard->second, guard->second / base->second);
    }
    if (interleaved_ratio_ > 0) {
      std::printf("interleaved passes (thread CPU time): %.0f calls/s per core; ratio %.2f (target <= 1.6)\n",
                  interleaved_rate_, interleaved_ratio_);
    }
  }

 private:
  std::map<std::string, double> cpu_;
  double interleaved_ratio_ = 0;
  double interleaved_rate_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
