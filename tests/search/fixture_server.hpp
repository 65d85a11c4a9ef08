// Loopback HTTP servers that stand in for the outside services in tests and benchmarks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tovren::testing {

struct Recorded {
  std::string method;
  std::string target;  // as sent: path and query, or an absolute address through a proxy
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

struct Canned {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // before the headers
  bool stall_body = false;             // send the headers and half the body, then hang
  bool endless_body = false;           // send `body` over and over without end (stops at 256 MB)
  bool trickle_body = false;           // send one byte every 50 ms until the server stops
};

class FixtureServer {
 public:
  using Handler = std::function<Canned(const Recorded&)>;
  // Without `keep_alive` each connection closes after one answer (cpp-httplib polls idle
  // kept-alive connections, which costs much CPU when hundreds are open).
  explicit FixtureServer(int threads = 8, bool keep_alive = true);
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  [[nodiscard]] const std::string& origin() const { return origin_; }
  // Answers requests for `path` (exact; "*" for any path not named otherwise).
  void serve(const std::string& path, Canned reply);
  void handle(const std::string& path, Handler handler);
  [[nodiscard]] std::vector<Recorded> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string origin_;
};

// Contents of a file of the shared real fixtures.
std::string read_fixture(const std::string& name);

}  // namespace tovren::testing
