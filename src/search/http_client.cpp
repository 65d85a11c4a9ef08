// Placeholder until the libcurl client lands: every request fails.
#include <future>

#include "search/search.hpp"

namespace tovren::search {

struct HttpClient::Impl {};

HttpClient::HttpClient(Settings settings) : settings_(std::move(settings)) {}
HttpClient::~HttpClient() = default;

Result<std::unique_ptr<HttpClient>> HttpClient::create(Settings settings) {
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(settings)));
}

// Calls `done` with an error on the calling thread before returning; no request leaves the
// process.
void HttpClient::send(HttpRequest, std::function<void(Result<HttpResponse>)> done) {
  done(Error{"outbound HTTP is not available"});
}

// Blocks on a promise that the callback fills; the callback captures it by reference, which holds
// here because send runs `done` before returning.
Result<HttpResponse> HttpClient::send_sync(HttpRequest request) {
  std::promise<Result<HttpResponse>> p;
  send(std::move(request), [&](Result<HttpResponse> r) { p.set_value(std::move(r)); });
  return p.get_future().get();
}

}  // namespace tovren::search
