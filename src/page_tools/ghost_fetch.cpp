// The ghost fetch: a page's raw markup with no cookies in either direction, for a disarmed
// rendering that never runs the page.
#include <chrono>

#include "page_tools/page_tools.hpp"
#include "text/text.hpp"
#include "url/url.hpp"

namespace tovren::page_tools {
namespace {

// The address in its standard serialization; left as the client reported it in the
// unlikely case it does not parse.
std::string serialize_url(const std::string& address) {
  auto parsed = url::parse(address);
  return parsed ? parsed->href() : address;
}

}  // namespace

Json GhostFetchResult::to_json() const {
  Json j;
  j["finalUrl"] = final_url;
  j["html"] = html;
  j["cookiesDropped"] = cookies_dropped;
  j["latencyMs"] = latency_ms;
  return j;
}

void ghost_fetch(net::HttpClient& http, std::string url, std::function<void(Result<GhostFetchResult>)> done) {
  const auto started = std::chrono::steady_clock::now();
  net::HttpRequest request;
  request.url = std::move(url);
  // The client keeps no cookie store, so no hop sends or keeps one.
  request.headers = {{"DNT", "1"}};
  request.timeout = std::chrono::seconds(7);
  request.max_body = kPageBodyLimit;
  request.overflow = net::HttpRequest::Overflow::kKeepPrefix;
  http.send(std::move(request), [started, done = std::move(done)](Result<net::HttpResponse> response) {
    if (!response) return done(Error{"Ghost fetch failed: " + response.error()});
    GhostFetchResult result;
    result.latency_ms = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    result.final_url = serialize_url(response->final_url);
    // Header names arrive in lower case; only the final response's are here.
    for (const auto& [name, value] : response->headers)
      if (name == "set-cookie") ++result.cookies_dropped;
    if (!response->body_error) {
      std::string decoded = text::to_utf8_lossy(response->body);
      result.html = std::string(text::truncate_chars(decoded, kGhostHtmlLimit));
    }
    done(std::move(result));
  });
}

}  // namespace tovren::page_tools
