// Waiting for the search module's asynchronous answers in tests.
#pragma once

#include <cstdlib>
#include <future>
#include <string>

#include "fixture_server.hpp"
#include "search/search.hpp"

namespace tovren::testing {

// The clients of these tests talk to loopback servers: a proxy set in the environment of the
// machine running them must not carry that traffic off.
inline void clear_proxy_environment() {
  for (const char* n :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
    unsetenv(n);
}

// Runs `start(done)` and waits for what `done` receives.
template <typename T, typename Start>
T await(Start start) {
  std::promise<T> p;
  auto f = p.get_future();
  start([&p](T v) { p.set_value(std::move(v)); });
  return f.get();
}

inline std::unique_ptr<net::HttpClient> client_for(
    std::initializer_list<std::pair<const char*, const FixtureServer*>> services) {
  clear_proxy_environment();
  net::ServiceEndpoints endpoints;
  for (const auto& [name, server] : services) {
    if (!endpoints.set(name, server->origin())) throw std::runtime_error(std::string("no service ") + name);
  }
  auto client = net::HttpClient::create({.endpoints = endpoints});
  if (!client) throw std::runtime_error(client.error());
  return std::move(client).value();
}

// The query string of a recorded request target.
inline std::string query_of(const Recorded& r) {
  auto q = r.target.find('?');
  return q == std::string::npos ? "" : r.target.substr(q + 1);
}

}  // namespace tovren::testing
