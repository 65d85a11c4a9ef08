// Google Benchmark for the URL parser: parse (against the base when there is one) and read the
// href, over each input file given on the command line ([{input, base}] JSON, as written by
// gen_urls.mjs or extracted from the WPT data by run.sh).
// Usage: url_bench FILE... [--benchmark_* flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

struct Case {
  std::string input;
  std::optional<std::string> base;
};

std::vector<Case> load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<Case> cases;
  for (const auto& c : nlohmann::json::parse(ss.str())) {
    Case k{c.at("input").get<std::string>(), std::nullopt};
    if (c.contains("base") && !c.at("base").is_null()) k.base = c.at("base").get<std::string>();
    cases.push_back(std::move(k));
  }
  return cases;
}

void parse_all(benchmark::State& state, const std::vector<Case>& cases) {
  std::size_t failures = 0;
  for (auto _ : state) {
    failures = 0;
    for (const Case& c : cases) {
      // As JavaScript's `new URL(input, base)` does, the base is parsed every time.
      std::optional<tovren::Result<tovren::url::Url>> base;
      if (c.base) {
        base.emplace(tovren::url::parse(*c.base));
        if (!base->ok()) {
          ++failures;
          continue;
        }
      }
      const auto url = tovren::url::parse(c.input, base ? &base->value() : nullptr);
      if (url.ok()) {
        benchmark::DoNotOptimize(url->href().size());
      } else {
        ++failures;
      }
    }
  }
  state.counters["ns_per_url"] =
      benchmark::Counter(static_cast<double>(cases.size()) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["urls"] = static_cast<double>(cases.size());
  state.counters["failures"] = static_cast<double>(failures);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> benchmark_args{argv[0]};
  static std::vector<std::vector<Case>> sets;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) == 0) {
      benchmark_args.push_back(argv[i]);
    } else {
      names.push_back(arg);
    }
  }
  sets.reserve(names.size());
  for (const auto& name : names) {
    sets.push_back(load(name));
    const auto& cases = sets.back();
    // Wall-clock time, as node_url_bench.mjs measures, so that the two compare like for like.
    benchmark::RegisterBenchmark(("parse/" + name).c_str(), [&cases](benchmark::State& st) {
      parse_all(st, cases);
    })->UseRealTime();
  }
  int bargc = static_cast<int>(benchmark_args.size());
  benchmark::Initialize(&bargc, benchmark_args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
