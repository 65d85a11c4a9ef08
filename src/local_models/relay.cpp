/*
 * Vets a page's request against a loopback allow-list and sends it through the shared HTTP client
 * only when address, method and body all pass. Every outcome reaches the caller's callback as a
 * Result. Refusals carry the kRefused prefix and end before anything is sent, while transport and
 * body errors carry kFailed.
 */
#include <algorithm>
#include <cmath>

#include "local_models/local_models.hpp"
#include "url/url.hpp"

namespace tovren::local_models {
namespace {

constexpr std::string_view kRefused = "Local relay refused: ";
constexpr std::string_view kFailed = "Local relay failed: ";

// For {11434, 1234} this gives "on ports 11434 and 1234"; for {1, 2, 3}, "on ports 1, 2 and 3".
std::string allowed_targets(const std::vector<int>& ports) {
  std::string list;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (i > 0) list += i + 1 == ports.size() ? " and " : ", ";
    list += std::to_string(ports[i]);
  }
  return "only http://127.0.0.1 and http://localhost on port" + std::string(ports.size() == 1 ? " " : "s ") + list +
         " are reached";
}

std::chrono::milliseconds clamp_timeout(double ms) {
  // NaN, infinities and values under 1 become 1 ms. Fractions truncate, so 250.9 gives 250 ms, and
  // 500000 is capped at 120000.
  if (!std::isfinite(ms) || ms < 1) return std::chrono::milliseconds{1};
  if (ms > static_cast<double>(kMaxTimeout.count())) return kMaxTimeout;
  return std::chrono::milliseconds{static_cast<long long>(ms)};
}

}  // namespace

Json RelayReply::to_json() const {
  Json out = Json::object();
  out["status"] = status;
  out["body"] = body;
  return out;
}

Result<std::string> check_target(std::string_view url, const std::vector<int>& ports) {
  auto target = url::parse(url);
  if (!target) return Error{std::string(kRefused) + "not an address: " + target.error()};
  const bool loopback = target->hostname() == "127.0.0.1" || target->hostname() == "localhost";
  const auto port = target->port();
  // An address whose parsed port is empty never matches a listed port.
  const bool known_port = port && std::find(ports.begin(), ports.end(), int{*port}) != ports.end();
  // No user name or password: nothing of the page's may travel in the address either.
  if (target->scheme() != "http" || !loopback || !known_port || !target->username().empty() ||
      !target->password().empty())
    return Error{std::string(kRefused) + allowed_targets(ports)};
  // The fragment is dropped from the address that is sent.
  return std::string(target->href_without_fragment());
}

void relay(net::HttpClient& client, const RelayRequest& request, net::Done<Result<RelayReply>> done,
           const std::vector<int>& ports) {
  auto target = check_target(request.url, ports);
  if (!target) return done(Error{target.error()});
  if (request.method != "GET" && request.method != "POST")
    return done(Error{std::string(kRefused) + "method " + request.method + " (GET or POST only)"});
  net::HttpRequest out;
  out.method = request.method;
  out.url = std::move(target).value();
  if (request.body) {
    if (request.body->size() > kMaxRequestBody)
      return done(Error{std::string(kRefused) + "the body exceeds " + std::to_string(kMaxRequestBody) + " bytes"});
    // The body is only checked to parse; the original text is what gets sent.
    if (!json::parse(*request.body)) return done(Error{std::string(kRefused) + "the body is not JSON"});
    out.body = *request.body;
    out.headers.emplace_back("Content-Type", "application/json");
  }
  out.headers.emplace_back("Accept", "application/json");
  out.timeout = clamp_timeout(request.timeout_ms);
  out.max_body = kMaxResponseBody;
  // A redirect could lead anywhere, and a proxy would carry loopback traffic off the machine.
  out.follow_redirects = false;
  out.use_proxy = false;
  client.send(std::move(out), [done = std::move(done)](Result<net::HttpResponse> r) {
    // A response whose body reading reported an error counts as failed. Otherwise any status, 4xx
    // and 5xx included, is passed on with its body.
    if (!r) return done(Error{std::string(kFailed) + r.error()});
    if (r->body_error) return done(Error{std::string(kFailed) + *r->body_error});
    done(RelayReply{r->status, std::move(r->body)});
  });
}

}  // namespace tovren::local_models
