// The two ways the services are read: as JSON or as text. The status code is
// not looked at; a failure to send or to read the whole body gives nothing, and so does a
// body past kServiceBodyLimit.
#include "net/net.hpp"
#include "text/text.hpp"

namespace tovren::net {

void fetch_json(HttpClient& client, std::string url, std::chrono::milliseconds timeout,
                Done<std::optional<Json>> done) {
  HttpRequest request;
  request.url = std::move(url);
  request.timeout = timeout;
  request.max_body = kServiceBodyLimit;
  client.send(std::move(request), [done = std::move(done)](Result<HttpResponse> r) {
    if (!r.ok() || r->body_error) return done(std::nullopt);
    done(json::parse(r->body));
  });
}

void fetch_text(HttpClient& client, std::string url, std::chrono::milliseconds timeout, Headers extra,
                Done<std::optional<std::string>> done) {
  HttpRequest request;
  request.url = std::move(url);
  request.headers = std::move(extra);
  request.timeout = timeout;
  request.max_body = kServiceBodyLimit;
  client.send(std::move(request), [done = std::move(done)](Result<HttpResponse> r) {
    if (!r.ok() || r->body_error) return done(std::nullopt);
    done(text::to_utf8_lossy(r->body));
  });
}

}  // namespace tovren::net
