/*
 * Drives HttpClient against loopback FixtureServers and checks both what it sends and how it
 * reports answers. The tests cover default and replaced headers, POST bodies, cookies, redirect
 * limits, allowed schemes, time limits, error text, nested synchronous sends, proxy environment
 * variables and the bundled root certificates. Each test builds its own server and client. Error
 * statuses such as 404 come back as successful results, while unreachable hosts, other schemes,
 * too many redirects and timeouts before headers make send_sync fail.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "search/ca_bundle.hpp"
#include "test_support.hpp"

namespace tovren::search {
namespace {

using testing::Canned;
using testing::FixtureServer;
using namespace std::chrono_literals;

std::unique_ptr<HttpClient> make_client() {
  // Proxy variables are cleared first, so a proxy set in the environment cannot reroute these
  // loopback requests.
  testing::clear_proxy_environment();
  auto c = HttpClient::create({});
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

// The default 2000 ms limit leaves room for a normal loopback answer; the timing tests pass
// shorter limits.
HttpRequest get(std::string url, std::chrono::milliseconds timeout = 2000ms) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeout = timeout;
  return r;
}

TEST(HttpClient, SendsTheClientDefaultsAndLetsARequestReplaceThem) {
  FixtureServer server;
  server.serve("/a", {.status = 404, .body = "{\"message\":\"Not Found\"}", .headers = {{"X-Thing", "1"}}});
  auto client = make_client();

  auto r = client->send_sync(get(server.origin() + "/a?x=1"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, 404);  // an error status is an answer, not a failure
  EXPECT_EQ(r->body, "{\"message\":\"Not Found\"}");
  EXPECT_EQ(r->final_url, server.origin() + "/a?x=1");
  EXPECT_FALSE(r->body_error);
  bool lower_case_header = false;
  // Response header names come back in lower case.
  for (const auto& [name, value] : r->headers) lower_case_header |= name == "x-thing" && value == "1";
  EXPECT_TRUE(lower_case_header);

  auto plain = server.requests().at(0);
  EXPECT_EQ(plain.headers["accept"], "*/*");
  // rfind with position 0 is a prefix test.
  EXPECT_EQ(plain.headers["user-agent"].rfind("TovrenBrowser/3.1 (", 0), 0u);
  EXPECT_NE(plain.headers["user-agent"].find("; "), std::string::npos);
  EXPECT_EQ(plain.headers.count("accept-encoding"), 0u);  // no compression asked for

  HttpRequest custom = get(server.origin() + "/a");
  // Replacement ignores case: "ACCEPT" replaces the default accept header, and "DNT" is simply
  // added.
  custom.headers = {{"user-agent", "Desktop/1.0"}, {"ACCEPT", "application/dns-json"}, {"DNT", "1"}};
  ASSERT_TRUE(client->send_sync(custom).ok());
  auto sent = server.requests().at(1);
  EXPECT_EQ(sent.headers["user-agent"], "Desktop/1.0");
  EXPECT_EQ(sent.headers["accept"], "application/dns-json");
  EXPECT_EQ(sent.headers["dnt"], "1");
}

TEST(HttpClient, PostsTheBodyAsGiven) {
  FixtureServer server;
  server.serve("/api/ai-overview", {.body = "{}"});
  auto client = make_client();
  HttpRequest post = get(server.origin() + "/api/ai-overview");
  post.method = "POST";
  post.body = R"({"query":"q","results":[]})";
  post.headers = {{"Content-Type", "application/json"}};
  ASSERT_TRUE(client->send_sync(post).ok());
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.body, post.body);
  EXPECT_EQ(sent.headers["content-type"], "application/json");
}

TEST(HttpClient, KeepsNoCookies) {
  FixtureServer server;
  server.serve("/", {.body = "{}", .headers = {{"Set-Cookie", "session=abc; Path=/"}}});
  auto client = make_client();
  ASSERT_TRUE(client->send_sync(get(server.origin() + "/")).ok());
  ASSERT_TRUE(client->send_sync(get(server.origin() + "/")).ok());
  // The first answer set a cookie, yet the second request carries no cookie header.
  EXPECT_EQ(server.requests().at(1).headers.count("cookie"), 0u);
}

// /hop/N redirects to /hop/N-1; /hop/0 answers.
void serve_redirect_chain(FixtureServer& server) {
  server.handle("*", [&server](const testing::Recorded& r) {
    // substr(5) skips "/hop/", leaving the number N.
    int n = std::stoi(r.path.substr(5));
    if (n == 0) return Canned{.body = "end", .headers = {{"X-Final", "yes"}}};
    return Canned{.status = 302,
                  .body = "",
                  .headers = {{"Location", server.origin() + "/hop/" + std::to_string(n - 1)}, {"X-Hop", "1"}}};
  });
}

// /hop/10 takes exactly ten redirects to reach /hop/0, while /hop/11 would need eleven.
TEST(HttpClient, FollowsTenRedirectsAndFailsOnTheEleventh) {
  FixtureServer server;
  serve_redirect_chain(server);
  auto client = make_client();

  auto ten = client->send_sync(get(server.origin() + "/hop/10"));
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_EQ(ten->body, "end");
  EXPECT_EQ(ten->final_url, server.origin() + "/hop/0");
  for (const auto& h : ten->headers) EXPECT_NE(h.first, "x-hop");  // headers of the final answer only

  auto eleven = client->send_sync(get(server.origin() + "/hop/11"));
  EXPECT_FALSE(eleven.ok());
}

TEST(HttpClient, AcceptsOnlyHttpAndHttpsAtEveryHop) {
  FixtureServer server;
  server.serve("/to-file", {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}});
  server.serve("/to-ftp", {.status = 301, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
  auto client = make_client();
  // Other schemes are checked both as the first URL and as a redirect target, along with an
  // unparsable string.
  for (std::string url : {std::string("file:///etc/passwd"), std::string("gopher://127.0.0.1/"),
                          server.origin() + "/to-file", server.origin() + "/to-ftp", std::string("not a url")}) {
    auto r = client->send_sync(get(url));
    EXPECT_FALSE(r.ok()) << url;
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty());
    }
  }
}

// All three time bounds are measured from the same t0, so they are cumulative: 2000, then 2500,
// then 4000 ms.
TEST(HttpClient, TimeOutBoundsTheWaitAndTheBodyRead) {
  FixtureServer server;
  server.serve("/slow", {.body = "{}", .delay = 5000ms});
  server.serve("/stall", {.body = std::string(1000, 'x'), .content_type = "text/plain", .stall_body = true});
  auto client = make_client();

  auto t0 = std::chrono::steady_clock::now();
  auto slow = client->send_sync(get(server.origin() + "/slow", 300ms));
  EXPECT_FALSE(slow.ok());  // nothing arrived: a failure to send
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2000ms);

  EXPECT_FALSE(client->send_sync(get(server.origin() + "/slow", 0ms)).ok());  // zero is not "no limit"
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);

  auto stalled = client->send_sync(get(server.origin() + "/stall", 300ms));
  ASSERT_TRUE(stalled.ok()) << stalled.error();  // the headers did arrive
  EXPECT_EQ(stalled->status, 200);
  ASSERT_TRUE(stalled->body_error.has_value());
  // The server sends half of the 1000-byte body and then stalls, so 500 bytes arrive before the
  // limit turns into body_error.
  EXPECT_EQ(stalled->body, std::string(500, 'x'));
  EXPECT_LE(stalled->time_to_headers, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4000ms);
}

TEST(HttpClient, ReportsTheLibraryDescriptionOfAFailure) {
  auto client = make_client();
  // Nothing listens on port 1, so the connection fails, and the error text must name the host.
  auto r = client->send_sync(get("http://127.0.0.1:1/"));  // nothing listens on port 1
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("127.0.0.1"), std::string::npos) << r.error();
}

TEST(HttpClient, SendSyncInsideACallbackFailsInsteadOfHanging) {
  FixtureServer server;
  server.serve("/", {.body = "{}"});
  auto client = make_client();
  // await blocks until `done` is called. The inner send_sync runs inside the send callback and
  // must return an error there rather than block.
  auto inner = testing::await<std::string>([&](auto done) {
    client->send(get(server.origin() + "/"), [&, done](Result<HttpResponse>) {
      auto r = client->send_sync(get(server.origin() + "/"));
      done(r.ok() ? "ok" : r.error());
    });
  });
  EXPECT_NE(inner, "ok");
}

// Sets environment variables for one scope.
class ScopedEnv {
 public:
  // Clearing first means only the listed variables apply. The destructor unsets only those
  // variables and restores no earlier values.
  explicit ScopedEnv(std::vector<std::pair<std::string, std::string>> vars) : vars_(std::move(vars)) {
    testing::clear_proxy_environment();
    for (const auto& [n, v] : vars_) setenv(n.c_str(), v.c_str(), 1);
  }
  ~ScopedEnv() {
    for (const auto& [n, v] : vars_) unsetenv(n.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::string>> vars_;
};

TEST(HttpClient, HonoursProxyVariablesInEitherCase) {
  FixtureServer proxy;
  proxy.serve("*", {.body = "via proxy"});
  FixtureServer direct;
  direct.serve("/", {.body = "direct"});
  struct Case {
    const char* why;
    std::vector<std::pair<std::string, std::string>> env;
    std::string url;
    std::string expected_body;
  } cases[] = {
      {"upper-case HTTP_PROXY, which libcurl alone ignores", {{"HTTP_PROXY", proxy.origin()}},
       "http://service.invalid/x?q=1", "via proxy"},
      {"lower-case http_proxy", {{"http_proxy", proxy.origin()}}, "http://service.invalid/x", "via proxy"},
      {"ALL_PROXY for a scheme without its own", {{"ALL_PROXY", proxy.origin()}}, "http://service.invalid/",
       "via proxy"},
      {"NO_PROXY exempts the host", {{"HTTP_PROXY", "http://127.0.0.1:1"}, {"NO_PROXY", "127.0.0.1"}},
       direct.origin() + "/", "direct"},
      {"HTTPS_PROXY is not used for http", {{"HTTPS_PROXY", "http://127.0.0.1:1"}}, direct.origin() + "/",
       "direct"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(c.env);
    // Each case creates its own client after its variables are set.
    auto client = HttpClient::create({}).value();
    auto r = client->send_sync(get(c.url));
    ASSERT_TRUE(r.ok()) << c.why << ": " << r.error();
    EXPECT_EQ(r->body, c.expected_body) << c.why;
  }
  ASSERT_FALSE(proxy.requests().empty());
  // The proxy sees the absolute address as the target, the form a request sent through a forward
  // proxy takes.
  EXPECT_EQ(proxy.requests().at(0).target, "http://service.invalid/x?q=1");
}

TEST(HttpClient, CarriesTheRootCertificates) {
  // "-----BEGIN CERTIFICATE-----" is 27 characters, so the substr compares exactly the PEM header.
  EXPECT_EQ(ca_bundle().substr(0, 27), "-----BEGIN CERTIFICATE-----");
  EXPECT_GT(ca_bundle().size(), 100000u);
}

}  // namespace
}  // namespace tovren::search
