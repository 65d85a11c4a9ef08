/*
 * Serves canned responses over loopback for the fetch tests and records every request it receives.
 * Routes map exact paths to a FixtureResponse whose delivery mode picks a whole, endless,
 * trickled, cut or stalled body. route, requests and the handler share the route table and the
 * request log under one mutex. Stalled handlers wait on a condition variable that the destructor
 * signals before stopping the server, so shutdown releases them.
 */
#include "fixture_server.hpp"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace tovren::testing {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

bool RecordedRequest::has(const std::string& name) const {
  // Header names are lower-cased when recorded, so lowering the queried name makes lookup
  // case-insensitive.
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return h.first == lower(name); });
}

// Returns the first match, or an empty string when absent, which callers cannot tell from an empty
// value.
std::string RecordedRequest::get(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (n == lower(name)) return v;
  return {};
}

struct FixtureServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mu;
  std::condition_variable stopped_cv;
  bool stopping = false;
  std::atomic<bool> stopping_flag{false};  // read by bodies that are still being written
  // Keyed by exact path. httplib keeps query strings out of req.path, so
  // /wiki/New_Zealand?from=test matches /wiki/New_Zealand.
  std::map<std::string, FixtureResponse> routes;
  std::vector<RecordedRequest> requests;

  // Holds a stalled exchange until the server shuts down.
  void wait_for_stop() {
    std::unique_lock lock(mu);
    // Returns once the destructor sets stopping, or after 60 s at most.
    stopped_cv.wait_for(lock, std::chrono::seconds(60), [this] { return stopping; });
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    FixtureResponse r;
    {
      std::lock_guard lock(mu);
      // Every request is logged, including those for unknown paths that get a 404.
      RecordedRequest rec{req.path, {}};
      for (const auto& [n, v] : req.headers) rec.headers.emplace_back(lower(n), v);
      requests.push_back(std::move(rec));
      auto it = routes.find(req.path);
      if (it == routes.end()) {
        res.status = 404;
        return;
      }
      // Copied so the response is built outside the lock; a stalled handler then never blocks
      // route or requests.
      r = it->second;
    }
    using D = FixtureResponse::Delivery;
    // Blocks before any status or header is sent, then falls through to send the body whole.
    if (r.delivery == D::StallBeforeHeaders) wait_for_stop();
    res.status = r.status;
    for (const auto& [n, v] : r.headers) res.set_header(n.c_str(), v);
    if (r.delivery == D::Endless) {
      // Far past every cap the client sets, yet finite, so a client without caps fails its
      // test instead of taking the machine's memory.
      constexpr std::size_t kEndlessBytes = std::size_t{256} << 20;
      // Shared so the provider lambda can keep it after handle returns. It holds whole repeats of
      // the body, at least 64 KiB.
      auto chunk = std::make_shared<std::string>();
      const std::string unit = r.body.empty() ? std::string("x") : r.body;
      while (chunk->size() < 64 * 1024) *chunk += unit;
      res.set_chunked_content_provider(r.content_type, [this, chunk](size_t offset, httplib::DataSink& sink) {
        // offset counts bytes already sent, so the stream ends after 256 MiB or once shutdown
        // begins.
        if (offset >= kEndlessBytes || stopping_flag) {
          sink.done();
          return true;
        }
        return sink.write(chunk->data(), chunk->size());
      });
      return;
    }
    if (r.delivery == D::Trickle) {
      // One byte every 50 ms until shutdown, when returning false ends the connection.
      res.set_chunked_content_provider(r.content_type, [this](size_t, httplib::DataSink& sink) {
        {
          std::unique_lock lock(mu);
          if (stopped_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping; })) return false;
        }
        return sink.write("x", 1);
      });
      return;
    }
    if (r.delivery == D::Whole || r.delivery == D::StallBeforeHeaders) {
      res.set_content(r.body, r.content_type.c_str());
      return;
    }
    auto body = std::make_shared<std::string>(std::move(r.body));
    res.set_content_provider(body->size(), r.content_type.c_str(),
                             [this, body, d = r.delivery](size_t offset, size_t, httplib::DataSink& sink) {
                               // Declares the full length but sends only the first half; for a
                               // 4163-byte body that is 2081 bytes. It then waits for shutdown if
                               // the mode is StallMidBody, and otherwise drops at once.
                               const size_t half = body->size() / 2;
                               if (offset < half) {
                                 sink.write(body->data() + offset, half - offset);
                                 return true;
                               }
                               if (d == D::StallMidBody) wait_for_stop();
                               return false;  // drops the connection short of the promised length
                             });
  }
};

FixtureServer::FixtureServer() : impl_(std::make_unique<Impl>()) {
  // One handler for every GET path; the route lookup happens in handle.
  impl_->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); });
  // Pooled client connections would otherwise hold the shutdown for the default 5 s.
  impl_->server.set_keep_alive_timeout(1);
  // Binds to a free port chosen by the system; origin and port report it.
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  // Serves on a background thread; the wait below returns once the server is running, so tests can
  // connect as soon as the constructor returns.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stopping is set under the mutex for waiters on the condition variable. The atomic is set for
// body providers that do not take the lock. All stalls are woken before server.stop so the join
// does not wait on them.
FixtureServer::~FixtureServer() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->stopping_flag = true;
  impl_->stopped_cv.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

void FixtureServer::route(const std::string& path, FixtureResponse response) {
  std::lock_guard lock(impl_->mu);
  impl_->routes[path] = std::move(response);
}

std::string FixtureServer::origin() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
int FixtureServer::port() const { return impl_->port; }

std::vector<RecordedRequest> FixtureServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

int closed_port() {
  // Binding to port 0 on loopback gets a free port from the system. Closing the socket without
  // listening leaves nothing accepting on it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);  // bound but never listened on: connections are refused
  return ntohs(addr.sin_port);
}

}  // namespace tovren::testing
