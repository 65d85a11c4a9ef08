// The relay between the browser's pages and the model servers on this machine (Ollama on port
// 11434, LM Studio on 1234). Those servers refuse a request from a page of a custom scheme
// unless their own settings name it, so the pages ask the native side, which sends the request
// without any Origin header. Nothing but those two ports on the loopback interface is reached.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.hpp"
#include "common/result.hpp"
#include "net/net.hpp"

namespace tovren::local_models {

// Ollama, then LM Studio.
inline const std::vector<int> kServerPorts{11434, 1234};

// Budgets: a prompt carries at most a cut of the page, a model list or a reply is small, and
// a local model may think for a while but not for ever.
inline constexpr std::size_t kMaxRequestBody = 1u << 20;
inline constexpr std::size_t kMaxResponseBody = 8u << 20;
inline constexpr std::chrono::milliseconds kMaxTimeout{120'000};

struct RelayRequest {
  std::string url;                  // "http://127.0.0.1:11434/api/tags"
  std::string method;               // "GET" or "POST"
  std::optional<std::string> body;  // JSON text, sent as application/json
  double timeout_ms = 0;            // clamped to 1 .. kMaxTimeout
};

// What the server answered, whatever its status.
struct RelayReply {
  long status = 0;
  std::string body;
  [[nodiscard]] Json to_json() const;  // {status, body}
};

// The address a request may go to, as sent; the error is the refusal text.
[[nodiscard]] Result<std::string> check_target(std::string_view url, const std::vector<int>& ports = kServerPorts);

// Sends `request` when its address, method and body pass; `done` runs once, on the HTTP
// client's thread for a sent request and at once for a refused one.
void relay(net::HttpClient& client, const RelayRequest& request, net::Done<Result<RelayReply>> done,
           const std::vector<int>& ports = kServerPorts);

}  // namespace tovren::local_models
