// Outbound HTTP shared by every module that talks to the network: the client (libcurl, one
// I/O thread), the root certificates it carries and the addresses of the outside services.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"

namespace tovren::net {

// Where each outbound service lives. Every name has a real default; tests and
// tovren-invoke point names at loopback fixture servers.
class ServiceEndpoints {
 public:
  ServiceEndpoints();
  // The origin for `name` ("https://en.wikipedia.org"), without a trailing "/".
  [[nodiscard]] const std::string& origin(const std::string& name) const;
  // Replaces one origin; false when `name` is not a known service.
  bool set(const std::string& name, std::string origin);
  [[nodiscard]] const std::map<std::string, std::string>& all() const { return origins_; }

 private:
  std::map<std::string, std::string> origins_;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;  // replace client defaults of the same name (case-insensitive)
  std::string body;
  // Bounds the whole exchange: connecting, sending, waiting and reading the body.
  // kNoTimeout leaves the exchange bounded by the connection alone.
  std::chrono::milliseconds timeout{5000};
  static constexpr std::chrono::milliseconds kNoTimeout = std::chrono::milliseconds::max();
  // Most body bytes held (0: no bound but the time-out), checked as they arrive. Past it,
  // reading stops and `body` holds the first `max_body` bytes: with kFail, `body_error` says
  // "response body too large (over N bytes)"; with kKeepPrefix, they are the answer
  // (`body_truncated` set).
  enum class Overflow { kFail, kKeepPrefix };
  std::size_t max_body = 0;
  Overflow overflow = Overflow::kFail;
  // Whether a redirect is followed (up to ten); when not, the redirect itself is the answer.
  bool follow_redirects = true;
  // Whether the proxy variables apply; a request to this machine's own servers goes direct.
  bool use_proxy = true;
};

// Body error of a response whose body passed its request's `max_body` with Overflow::kFail.
[[nodiscard]] inline std::string body_too_large(std::size_t max_body) {
  return "response body too large (over " + std::to_string(max_body) + " bytes)";
}

struct HttpResponse {
  long status = 0;
  std::string final_url;  // after redirects
  Headers headers;        // of the final response; names in lower case, in arrival order
  std::string body;
  std::chrono::milliseconds time_to_headers{0};
  // Set when the response headers arrived but reading the body failed (cut connection,
  // time-out); `body` then holds what was read.
  std::optional<std::string> body_error;
  // The body was cut at the request's `max_body` (Overflow::kKeepPrefix).
  bool body_truncated = false;
};

// The one outbound HTTP client shared by every command.
class HttpClient {
 public:
  struct Settings {
    ServiceEndpoints endpoints;
    bool defaults_only = false;  // the library's own defaults: no custom user agent
    // Backstop for every request, whatever its time-out: one that moves fewer than
    // `low_speed_bytes` bytes per second for `low_speed_time` fails as timed out, so a
    // silent or trickling server cannot hold it for ever. A zero time turns it off.
    long low_speed_bytes = 1024;
    std::chrono::seconds low_speed_time{20};
  };
  [[nodiscard]] static Result<std::unique_ptr<HttpClient>> create(Settings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  [[nodiscard]] const ServiceEndpoints& endpoints() const { return settings_.endpoints; }

  // Sends a request; `done` runs once, on the client's I/O thread, with the response or
  // the failure to send (its text is the library's description of what went wrong).
  void send(HttpRequest request, std::function<void(Result<HttpResponse>)> done);
  // The same, waiting for the answer. Must not be called from a `send` callback (it would
  // wait on its own thread); it then fails at once.
  [[nodiscard]] Result<HttpResponse> send_sync(HttpRequest request);

 private:
  explicit HttpClient(Settings settings);
  Settings settings_;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

template <typename T>
using Done = std::function<void(T)>;

// Largest answer of a search service read; a longer one counts as a failed request.
inline constexpr std::size_t kServiceBodyLimit = std::size_t{8} << 20;

// GET `url`; the body parsed as JSON (whatever the status), or nothing on any failure.
void fetch_json(HttpClient& client, std::string url, std::chrono::milliseconds timeout, Done<std::optional<Json>> done);
// GET `url` with `extra` headers; the body as UTF-8 text, or nothing on any failure.
void fetch_text(HttpClient& client, std::string url, std::chrono::milliseconds timeout, Headers extra,
                Done<std::optional<std::string>> done);

}  // namespace tovren::net
