// Search benchmarks, each printed as a ratio against a baseline measured in the same run:
//   fan-out   web search and web sources against sources answering after 50..200 ms:
//             total ÷ slowest source alone (target ≤ 1.15)
//   load      200 web searches outstanding at once: all answers correct, threads and peak memory
//   videos    reading a results page ÷ a plain memmem scan of it for the entry marker (≤ 3×)
//
// The fixture servers run in a child process so that thread counts and memory are the
// client's own. `--page FILE` reads a saved video results page instead of the built-in one;
// `--calls N` changes the number of searches of the load (200).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <thread>

#include "fixture_server.hpp"
#include "search/search.hpp"

namespace {

using namespace std::chrono_literals;
using tovren::Json;
using tovren::net::HttpClient;
using tovren::testing::Canned;
using tovren::testing::FixtureServer;
using tovren::testing::read_fixture;
using Clock = std::chrono::steady_clock;

// Finds the first status line that starts with name and parses the number after it. std::stol
// skips the leading spaces and stops at a trailing " kB". Returns -1 when no line matches.
long status_field(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::stol(line.substr(std::strlen(name)));
  }
  return -1;
}

// Starts the fixture servers in a child process; returns their origins. The child ends when
// the parent closes its end of the pipe.
struct ChildServers {
  pid_t pid = -1;
  // The parent's write end of the alive pipe. The child blocks reading the other end until this is
  // closed.
  int keep_alive = -1;
  std::string web;      // web search paths, 50/100/150/200 ms
  std::string sources;  // web sources paths, 50/100/150/200 ms
};

// Uses two pipes. origins carries the child's two server origins to the parent as
// "web\nsources\n". alive has no data and only signals lifetime: the child keeps running while the
// parent holds its write end.
ChildServers start_servers() {
  int origins[2], alive[2];
  // Both pipes must exist before fork so that parent and child inherit the same descriptors.
  if (pipe(origins) != 0 || pipe(alive) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(origins[0]);
    close(alive[1]);
    FixtureServer web(1024, /*keep_alive=*/false), sources(64);
    // Each path answers after a fixed delay, so within each server the 200 ms path is the slowest
    // source a fan-out has to wait for.
    web.serve("/w/api.php", {.body = read_fixture("wikipedia-opensearch-new-york.json"), .delay = 50ms});
    web.serve("/", {.body = R"({"Heading":"H","AbstractText":"T","AbstractURL":"https://ddg/a","RelatedTopics":[]})",
                    .delay = 100ms});
    web.serve("/search/repositories",
              {.body = read_fixture("github-search-repositories-language-python.json"), .delay = 150ms});
    web.serve("/api/v1/search", {.body = read_fixture("hn-algolia-search-deep-learning.json"), .delay = 200ms});
    sources.serve("/w/api.php", {.body = read_fixture("wikidata-wbsearchentities-abc.json"), .delay = 50ms});
    sources.serve("/api/v1/search", {.body = read_fixture("hn-algolia-search-deep-learning.json"), .delay = 100ms});
    sources.serve("/search/repositories",
                  {.body = read_fixture("github-search-repositories-language-python.json"), .delay = 150ms});
    sources.serve("/api/query", {.body = read_fixture("arxiv-query-testing.atom.xml"), .delay = 200ms});
    std::string text = web.origin() + "\n" + sources.origin() + "\n";
    if (write(origins[1], text.data(), text.size()) < 0) _exit(1);
    close(origins[1]);
    char c;
    // read returns 0 only once every write end of alive is closed. The child closed its own copy
    // above, so this loop lasts until the parent closes keep_alive.
    while (read(alive[0], &c, 1) > 0) {}
    _exit(0);
  }
  // The parent must close its copy of origins[1]; otherwise the read loop below would never see
  // end of file.
  close(origins[1]);
  close(alive[0]);
  std::string text;
  char buf[256];
  // Reads until end of file rather than once, since the two origin lines may arrive over several
  // reads.
  for (ssize_t n; (n = read(origins[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
  close(origins[0]);
  ChildServers c;
  c.pid = pid;
  c.keep_alive = alive[1];
  std::istringstream lines(text);
  std::getline(lines, c.web);
  std::getline(lines, c.sources);
  return c;
}

// Turns a callback-style call into a blocking one. start receives a callback that fulfils a local
// promise, and this thread waits on the future. The callback holds p by reference, which stays
// valid because f.get() does not return before the callback has run.
template <typename T, typename Start>
T await(Start start) {
  std::promise<T> p;
  auto f = p.get_future();
  start([&p](T v) { p.set_value(std::move(v)); });
  return f.get();
}

// Takes the upper middle element, so with 15 samples it returns the 8th smallest.
double median_ms(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double time_ms(F f) {
  auto t0 = Clock::now();
  f();
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Each of the 15 runs alternates a lone request to a server's 200 ms path with the full fan-out to
// that server, so drifting machine load hits both alike. The printed ratio is the median fan-out
// time over the median lone-request time.
void fan_out(HttpClient& client, HttpClient& sources_client, const ChildServers& servers) {
  constexpr int kRuns = 15;
  std::vector<double> slowest, search, slowest_src, sources;
  auto get = [&](std::string url) {
    tovren::net::HttpRequest r;
    r.url = std::move(url);
    (void)client.send_sync(r);
  };
  for (int i = 0; i < kRuns; ++i) {
    slowest.push_back(time_ms([&] { get(servers.web + "/api/v1/search?query=x"); }));
    search.push_back(time_ms([&] {
      auto r = await<std::vector<tovren::search::SearchResult>>(
          [&](auto done) { tovren::search::web_search(client, "new york", done); });
      // A run with no results aborts the program, so a time is only kept when results came back.
      if (r.empty()) std::abort();
    }));
    slowest_src.push_back(time_ms([&] { get(servers.sources + "/api/query?x"); }));
    sources.push_back(time_ms([&] {
      auto r = await<std::vector<tovren::search::WebSource>>(
          [&](auto done) { tovren::search::web_sources(sources_client, "abc", done); });
      if (r.empty()) std::abort();
    }));
  }
  std::printf("fan-out  web search:  %.1f ms, slowest source alone %.1f ms, ratio %.3f (target <= 1.15)\n",
              median_ms(search), median_ms(slowest), median_ms(search) / median_ms(slowest));
  std::printf("fan-out  web sources: %.1f ms, slowest source alone %.1f ms, ratio %.3f (target <= 1.15)\n",
              median_ms(sources), median_ms(slowest_src), median_ms(sources) / median_ms(slowest_src));
}

// First builds the expected answer from one search. It then starts kCalls searches at once and
// counts those whose concatenated JSON dumps equal that answer.
void load(HttpClient& client, int kCalls) {
  std::string expected;
  {
    auto r = await<std::vector<tovren::search::SearchResult>>(
        [&](auto done) { tovren::search::web_search(client, "new york", done); });
    for (const auto& x : r) expected += to_json(x).dump();
  }
  // These baselines are read before the sampler thread exists, so they do not include it.
  long threads_before = status_field("Threads:");
  long rss_before = status_field("VmRSS:");
  std::atomic<bool> sampling{true};
  std::atomic<long> peak_threads{0};
  std::thread sampler([&] {
    while (sampling) {
      // Polls every 2 ms, so a burst of threads shorter than that can go unseen.
      peak_threads = std::max(peak_threads.load(), status_field("Threads:") - 1);  // minus the sampler
      std::this_thread::sleep_for(2ms);
    }
  });
  auto cpu_ms = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Returns user plus system CPU in ms. For example, 1 s user and 250,000 µs system gives 1000 +
    // 250 = 1250.
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
  };
  double cpu_before = cpu_ms();
  // left counts down atomically, so exactly one callback brings it to zero and fulfils all_done.
  std::atomic<int> left{kCalls}, correct{0};
  std::promise<void> all_done;
  std::vector<double> answered;  // ms after the start, appended on the client's one thread
  auto t0 = Clock::now();
  for (int i = 0; i < kCalls; ++i) {
    tovren::search::web_search(client, "new york", [&](std::vector<tovren::search::SearchResult> r) {
      answered.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::string got;
      for (const auto& x : r) got += to_json(x).dump();
      if (got == expected) ++correct;
      if (--left == 0) all_done.set_value();
    });
  }
  // Blocks the main thread until the last callback has set all_done.
  all_done.get_future().wait();
  double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  double cpu = cpu_ms() - cpu_before;
  // After sorting, front, middle and back give the first, median and last answer times.
  std::sort(answered.begin(), answered.end());
  std::printf("load     client CPU time %.0f ms\n", cpu);
  std::printf("load     answers after %.0f ms (first), %.0f ms (median), %.0f ms (last)\n", answered.front(),
              answered[answered.size() / 2], answered.back());
  // The sampler is stopped only after every answer is in, so peak_threads covers the whole load.
  sampling = false;
  sampler.join();
  std::printf("load     %d web searches at once: %d correct, %.0f ms in all (one alone ~200 ms)\n", kCalls,
              correct.load(), took);
  std::printf("load     threads: %ld before, %ld at most during the load (no thread per request)\n", threads_before,
              peak_threads.load());
  // VmHWM is the peak resident size since the process started, so it also covers the video
  // benchmarks.
  std::printf("load     memory: resident %ld KiB before, peak resident %ld KiB\n", rss_before, status_field("VmHWM:"));
}

// A stand-in for a video results page: ~600 KB of script text with 25 entries spread through.
std::string built_in_page() {
  // Lays out 60,000 filler bytes, then a data script of 25 entries each padded with 20,000 bytes,
  // then 40,000 trailing bytes. The result is large while its entries stay sparse.
  std::string page = "<!DOCTYPE html><html><head><script>" + std::string(60000, 'x') + "</script>";
  page += "<script>var ytInitialData = {\"contents\":[";
  for (int i = 0; i < 25; ++i) {
    char id[12];
    // "vid%08d" fills 11 characters plus the terminator, exactly the 12-byte buffer; i=3 gives
    // vid00000003.
    std::snprintf(id, sizeof id, "vid%08d", i);
    page += R"({"videoRenderer":{"videoId":")" + std::string(id) +
            R"(","thumbnail":{"thumbnails":[{"url":"https://i.ytimg.com/vi/x/hq720.jpg","width":360}]},)"
            R"("title":{"runs":[{"text":"A documentary \u0026 more )" +
            std::to_string(i) + R"("}],"accessibility":{"accessibilityData":{"label":"x"}}},)" +
            std::string(20000, 'y') + "},";
  }
  page += "]};</script>" + std::string(40000, 'z') + "</html>";
  return page;
}

std::string g_page;

// The baseline counts every occurrence of the marker. Each scan resumes one byte past the previous
// hit.
void BM_memmem_scan(benchmark::State& state) {
  static constexpr char kMarker[] = R"("videoRenderer":{"videoId":")";
  for (auto _ : state) {
    std::size_t hits = 0;
    const char* p = g_page.data();
    const char* end = g_page.data() + g_page.size();
    // sizeof kMarker - 1 leaves the terminating null out of the pattern length.
    while (const void* hit = memmem(p, static_cast<std::size_t>(end - p), kMarker, sizeof kMarker - 1)) {
      ++hits;
      p = static_cast<const char*>(hit) + 1;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_memmem_scan);

void BM_parse_video_page(benchmark::State& state) {
  for (auto _ : state) {
    auto v = tovren::search::parse_video_page(g_page, "q", "https://www.youtube.com", "https://i.ytimg.com");
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_parse_video_page);

class Collect : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> ns;
  void ReportRuns(const std::vector<Run>& runs) override {
    // Stores each run's adjusted real time by name before printing; a later run with the same name
    // overwrites the earlier one.
    for (const auto& r : runs) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// Removes --calls and --page with their values and passes the rest, argv[0] included, to the
// benchmark library. --calls is clamped to at least 1, so a non-numeric value (atoi gives 0)
// becomes 1.
int main(int argc, char** argv) {
  std::vector<char*> rest;
  std::string page_file;
  int calls = 200;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--calls" && i + 1 < argc) {
      calls = std::max(1, std::atoi(argv[++i]));
    } else if (std::string(argv[i]) == "--page" && i + 1 < argc) {
      page_file = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_argc = static_cast<int>(rest.size());

  if (!page_file.empty()) {
    std::ifstream in(page_file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    g_page = s.str();
  } else {
    g_page = built_in_page();
  }
  // The resident size is read once the page is in memory and is printed later beside the run's
  // peak.
  long rss_before = status_field("VmRSS:");
  // One untimed parse reports how many entries the page yields before the timed runs.
  std::printf("videos   page of %zu bytes, %zu videos read\n", g_page.size(),
              tovren::search::parse_video_page(g_page, "q", "o", "t").size());
  benchmark::Initialize(&rest_argc, rest.data());
  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both times come from the same run in the same unit, so the unit cancels out in the ratio.
  double ratio = reporter.ns["BM_parse_video_page"] / reporter.ns["BM_memmem_scan"];
  std::printf("videos   read ÷ memmem scan: %.2f (target <= 3)\n", ratio);
  std::printf("videos   memory: resident %ld KiB with the page loaded, peak resident %ld KiB of the whole run\n",
              rss_before, status_field("VmHWM:"));
  // The fixtures are on loopback: keep a machine-wide proxy out of the measurement.
  for (const char* n : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(n);
  // The servers start only after the video benchmarks, so the child process exists just for
  // fan-out and load.
  ChildServers servers = start_servers();
  {
    tovren::net::ServiceEndpoints endpoints;
    // One endpoints object serves both clients. The second loop repoints github, hn-search and
    // hn-site to the sources origin and adds the rest, so the sources client differs from the web
    // client only in those names.
    for (const char* n : {"wikipedia", "duckduckgo", "github", "hn-search", "hn-site"}) endpoints.set(n, servers.web);
    auto web_client = HttpClient::create({.endpoints = endpoints});
    for (const char* n : {"arxiv", "wikidata", "wikidata-site", "github", "hn-search", "hn-site"})
      endpoints.set(n, servers.sources);
    auto sources_client = HttpClient::create({.endpoints = endpoints});
    // If either client fails to be created, the program returns 1 before any fan-out or load
    // timing.
    if (!web_client || !sources_client) return 1;
    fan_out(**web_client, **sources_client, servers);
    load(**web_client, calls);
  }
  // Closing the last write end of alive ends the child's read loop, and waitpid then reaps the
  // child.
  close(servers.keep_alive);
  waitpid(servers.pid, nullptr, 0);

  return 0;
}
