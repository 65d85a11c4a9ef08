// The one file of the tests that includes cpp-httplib (its header is slow to compile).
#define CPPHTTPLIB_LISTEN_BACKLOG 1024
#include "fixture_server.hpp"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tovren::testing {

// Holds the server, its listening thread and the state the handlers share. `mu` guards routes, log
// and stopping, while stopping_flag mirrors stopping for the endless provider, which reads it
// without the lock.
struct FixtureServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mu;
  std::condition_variable stop_cv;
  bool stopping = false;
  std::atomic<bool> stopping_flag{false};  // read by bodies that are still being written
  std::map<std::string, Handler> routes;
  std::vector<Recorded> log;

  // Waits `d` unless the server is being stopped.
  void pause(std::chrono::milliseconds d) {
    // The predicate returns as soon as the destructor sets stopping and notifies, so a delayed or
    // stalled reply never holds up shutdown for its full wait.
    std::unique_lock lock(mu);
    stop_cv.wait_for(lock, d, [&] { return stopping; });
  }

  void dispatch(const httplib::Request& req, httplib::Response& res) {
    Recorded r{req.method, req.target, req.path, {}, req.body};
    for (const auto& [name, value] : req.headers) {
      std::string lower = name;
      // The unsigned char cast keeps std::tolower defined for bytes above 127. Since headers is a
      // std::map, a repeated name keeps its last value.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      r.headers[lower] = value;
    }
    Handler h;
    {
      // The request is logged before any handler runs, so requests to unknown paths are recorded
      // too. The exact path wins over the "*" route.
      std::lock_guard lock(mu);
      log.push_back(r);
      auto it = routes.find(req.path);
      if (it == routes.end()) it = routes.find("*");
      if (it != routes.end()) h = it->second;
    }
    // The handler runs without `mu` held, so it may itself call handle or requests. An unmatched
    // path gets a 404 with a JSON error body.
    Canned c = h ? h(r) : Canned{404, R"({"error":"no fixture"})"};
    if (c.delay.count() > 0) pause(c.delay);
    res.status = c.status;
    for (const auto& [name, value] : c.headers) res.set_header(name, value);
    if (c.endless_body) {
      // Far past every cap the client sets, yet finite, so a client without caps fails its
      // test instead of taking the machine's memory.
      constexpr std::size_t kEndlessBytes = std::size_t{256} << 20;
      auto chunk = std::make_shared<std::string>();
      // An empty body falls back to "x" so the loop ends. The chunk grows by whole units to at
      // least 64 KiB; an 11-byte unit, for example, gives 5,958 units, which is 65,538 bytes.
      const std::string unit = c.body.empty() ? std::string("x") : c.body;
      while (chunk->size() < 64 * 1024) *chunk += unit;
      // The chunk is shared because the provider runs after dispatch returns. `offset` is the
      // number of bytes sent so far, and a failed write ends the stream.
      res.set_chunked_content_provider(c.content_type, [this, chunk](size_t offset, httplib::DataSink& sink) {
        if (offset >= kEndlessBytes || stopping_flag) {
          sink.done();
          return true;
        }
        return sink.write(chunk->data(), chunk->size());
      });
      return;
    }
    if (c.trickle_body) {
      res.set_chunked_content_provider(c.content_type, [this](size_t, httplib::DataSink& sink) {
        {
          std::unique_lock lock(mu);
          // A true result means the server is stopping, and returning false ends the response with
          // no final chunk. Otherwise each call waits 50 ms and writes one byte.
          if (stop_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping; })) return false;
        }
        return sink.write("x", 1);
      });
      return;
    }
    if (!c.stall_body) {
      res.set_content(c.body, c.content_type.c_str());
      return;
    }
    auto body = std::make_shared<std::string>(c.body);
    // The declared length is the full body, so the client expects all of it. The first call writes
    // half, 500 of 1000 bytes in the stall test, and the next call waits up to 30 s or until
    // shutdown, then fails.
    res.set_content_provider(body->size(), c.content_type.c_str(),
                             [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 sink.write(body->data(), body->size() / 2);
                                 return true;
                               }
                               pause(std::chrono::seconds(30));
                               return false;
                             });
  }
};

// Binds a free loopback port before the listening thread starts, so origin_ is known when the
// constructor returns. A keep-alive count of 1 closes each connection after one answer.
FixtureServer::FixtureServer(int threads, bool keep_alive) : impl_(std::make_unique<Impl>()) {
  auto& s = impl_->server;
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_keep_alive_max_count(keep_alive ? 1000 : 1);
  auto h = [this](const httplib::Request& req, httplib::Response& res) { impl_->dispatch(req, res); };
  s.Get(".*", h);
  s.Post(".*", h);
  int port = s.bind_to_any_port("127.0.0.1");
  if (port <= 0) throw std::runtime_error("fixture server: cannot bind");
  origin_ = "http://127.0.0.1:" + std::to_string(port);
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Order matters here: waking every waiter first lets stalled and trickling providers return, so
// stop() can end the worker threads before join.
FixtureServer::~FixtureServer() {
  {
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->stopping_flag = true;
  impl_->stop_cv.notify_all();
  impl_->server.stop();
  impl_->thread.join();
}

void FixtureServer::serve(const std::string& path, Canned reply) {
  // Each request gets a copy of the captured reply.
  handle(path, [reply](const Recorded&) { return reply; });
}

void FixtureServer::handle(const std::string& path, Handler handler) {
  std::lock_guard lock(impl_->mu);
  // A second call for the same path replaces the earlier handler.
  impl_->routes[path] = std::move(handler);
}

std::vector<Recorded> FixtureServer::requests() const {
  std::lock_guard lock(impl_->mu);
  // Returns a copy, so the caller can read it without holding the lock.
  return impl_->log;
}

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(TOVREN_SEARCH_FIXTURES) + "/" + name, std::ios::binary);
  // A missing file throws with its name, instead of yielding an empty body.
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tovren::testing
