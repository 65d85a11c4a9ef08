// The two ways the search commands read a service: as JSON or as text. The status code is
// not looked at; a failure to send or to read the whole body gives nothing.
#include "search/search.hpp"

namespace tovren::search {

void fetch_json(HttpClient& client, std::string url, std::chrono::milliseconds timeout,
                Done<std::optional<Json>> done) {
  HttpRequest request;
  request.url = std::move(url);
  request.timeout = timeout;
  client.send(std::move(request), [done = std::move(done)](Result<HttpResponse> r) {
    if (!r.ok() || r->body_error) return done(std::nullopt);
    Json parsed = Json::parse(r->body, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return done(std::nullopt);
    done(std::move(parsed));
  });
}

void fetch_text(HttpClient& client, std::string url, std::chrono::milliseconds timeout, Headers extra,
                Done<std::optional<std::string>> done) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(extra);
  request.timeout = timeout;
  client.send(std::move(request), [done = std::move(done)](Result<HttpResponse> r) {
    if (!r.ok() || r->body_error) return done(std::nullopt);
    done(decode_utf8_lossy(r->body));
  });
}

}  // namespace tovren::search
