// A loopback HTTP server for the page-tools and manifest tests. Routes are plain data, so the
// tests never see the HTTP library (which is slow to compile and lives in one .cpp).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tovren::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct FixtureResponse {
  enum class Delivery {
    Whole,               // headers and body at once
    CutMidBody,          // headers promise the whole body; half is sent, then the connection drops
    StallMidBody,        // headers and half the body, then nothing until the server stops
    StallBeforeHeaders,  // nothing until the server stops
    Endless,             // headers, then `body` over and over without end (stops at 256 MB)
    Trickle,             // headers, then one byte every 50 ms until the server stops
  };
  int status = 200;
  HeaderList headers{};  // sent in this order; a name may repeat
  std::string body{};
  std::string content_type = "text/html; charset=utf-8";
  Delivery delivery = Delivery::Whole;
};

struct RecordedRequest {
  std::string path;
  HeaderList headers;  // names in lower case
  [[nodiscard]] bool has(const std::string& name) const;
  [[nodiscard]] std::string get(const std::string& name) const;
};

class FixtureServer {
 public:
  FixtureServer();
  ~FixtureServer();
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // Serves `response` for GET `path` (exact match, query ignored). Call before requests arrive.
  void route(const std::string& path, FixtureResponse response);
  // "http://127.0.0.1:PORT"
  [[nodiscard]] std::string origin() const;
  [[nodiscard]] int port() const;
  // Every request received so far, in arrival order.
  [[nodiscard]] std::vector<RecordedRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A loopback port with nothing listening on it.
int closed_port();

}  // namespace tovren::testing
