/*
 * Tests HttpClient against local fixture servers: default and replaced headers, redirects, which
 * schemes and addresses it accepts, time-outs, body caps, proxy variables and what callbacks may
 * do. FixtureServer answers each path with a canned reply and records every request, so a test can
 * check what was actually sent, or that nothing was. A transport failure comes back as an error,
 * while any status that arrives is a success, with trouble in the body reported through
 * body_error. Proxy variables are set or cleared before each client that should see them is
 * created, through make_client, ScopedEnv or clear_proxy_environment.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <stdexcept>
#include <thread>

#include "common/resident_set.hpp"
#include "net/ca_bundle.hpp"
#include "test_support.hpp"

namespace tovren::net {
namespace {

using testing::Canned;
using testing::FixtureServer;
using namespace std::chrono_literals;

// Clears the proxy variables first so the caller's environment cannot route test traffic through a
// proxy. EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
// returning void.
std::unique_ptr<HttpClient> make_client() {
  testing::clear_proxy_environment();
  auto c = HttpClient::create({});
  EXPECT_TRUE(c.ok());
  return std::move(c).value();
}

// Every request built here has a 2 second time-out unless the test passes another.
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
  // Response header names arrive lower-cased: the server sent X-Thing, and the pair is found as
  // x-thing.
  for (const auto& [name, value] : r->headers) lower_case_header |= name == "x-thing" && value == "1";
  EXPECT_TRUE(lower_case_header);

  // requests() lists what the server received in arrival order; at() throws if nothing arrived.
  auto plain = server.requests().at(0);
  EXPECT_EQ(plain.headers["accept"], "*/*");
  // The default user-agent starts with a fixed product token followed by " (" and holds a "; "
  // separator.
  EXPECT_EQ(plain.headers["user-agent"].rfind("TovrenBrowser/3.1 (", 0), 0u);
  EXPECT_NE(plain.headers["user-agent"].find("; "), std::string::npos);
  EXPECT_EQ(plain.headers.count("accept-encoding"), 0u);  // no compression asked for

  HttpRequest custom = get(server.origin() + "/a");
  // Request headers replace the client's defaults whatever their name case (ACCEPT replaces
  // accept), and names that are not defaults are simply added.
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
  // The body reaches the server byte for byte, and the given Content-Type is not replaced by a
  // default.
  EXPECT_EQ(sent.body, post.body);
  EXPECT_EQ(sent.headers["content-type"], "application/json");
}

TEST(HttpClient, KeepsNoCookies) {
  FixtureServer server;
  server.serve("/", {.body = "{}", .headers = {{"Set-Cookie", "session=abc; Path=/"}}});
  auto client = make_client();
  ASSERT_TRUE(client->send_sync(get(server.origin() + "/")).ok());
  ASSERT_TRUE(client->send_sync(get(server.origin() + "/")).ok());
  // The first answer set a cookie and the second request carries none, so responses leave no
  // cookie state in the client.
  EXPECT_EQ(server.requests().at(1).headers.count("cookie"), 0u);
}

// /hop/N redirects to /hop/N-1; /hop/0 answers.
void serve_redirect_chain(FixtureServer& server) {
  // One handler for every path: substr(5) skips "/hop/", so /hop/3 gives 3 and a redirect to
  // /hop/2, built as an absolute address from the server's origin.
  server.handle("*", [&server](const testing::Recorded& r) {
    int n = std::stoi(r.path.substr(5));
    if (n == 0) return Canned{.body = "end", .headers = {{"X-Final", "yes"}}};
    return Canned{.status = 302,
                  .body = "",
                  .headers = {{"Location", server.origin() + "/hop/" + std::to_string(n - 1)}, {"X-Hop", "1"}}};
  });
}

TEST(HttpClient, FollowsTenRedirectsAndFailsOnTheEleventh) {
  FixtureServer server;
  serve_redirect_chain(server);
  auto client = make_client();

  // From /hop/10 it takes exactly ten redirects to reach /hop/0; from /hop/11 it takes eleven, one
  // over the limit.
  auto ten = client->send_sync(get(server.origin() + "/hop/10"));
  ASSERT_TRUE(ten.ok()) << ten.error();
  EXPECT_EQ(ten->body, "end");
  EXPECT_EQ(ten->final_url, server.origin() + "/hop/0");
  for (const auto& h : ten->headers) EXPECT_NE(h.first, "x-hop");  // headers of the final answer only

  auto eleven = client->send_sync(get(server.origin() + "/hop/11"));
  // The eleventh redirect is a failure, not the last 302 handed back as an answer.
  EXPECT_FALSE(eleven.ok());
}

TEST(HttpClient, AcceptsOnlyHttpAndHttpsAtEveryHop) {
  FixtureServer server;
  server.serve("/to-file", {.status = 302, .headers = {{"Location", "file:///etc/passwd"}}});
  server.serve("/to-ftp", {.status = 301, .headers = {{"Location", "ftp://127.0.0.1/x"}}});
  auto client = make_client();
  // The scheme check applies to the first address and to every Location followed; an unparseable
  // address fails the same way.
  for (std::string url : {std::string("file:///etc/passwd"), std::string("gopher://127.0.0.1/"),
                          server.origin() + "/to-file", server.origin() + "/to-ftp", std::string("not a url")}) {
    auto r = client->send_sync(get(url));
    EXPECT_FALSE(r.ok()) << url;
    // error() is read only on failure, and must never be empty.
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty());
    }
  }
}

// Addresses are read the way a browser's address parser reads them before anything is sent.
TEST(HttpClient, ReadsTheAddressAsTheUrlStandardDoes) {
  FixtureServer server;
  server.serve("*", {.body = "ok"});
  auto client = make_client();
  // The server's host and port without the scheme, used to build addresses that lack one.
  const std::string host_port = server.origin().substr(std::string("http://").size());
  struct Case {
    const char* why;
    std::string url;
    std::string target;  // what the server is asked for; empty when nothing may be sent
  } cases[] = {
      {"blanks around the address are trimmed and a tab inside removed", "  " + server.origin() + "/p\tq \n", "/pq"},
      {"a space in the path is percent-encoded", server.origin() + "/a b", "/a%20b"},
      {"backslashes are slashes in an http address", "http:\\\\" + host_port + "\\a\\b", "/a/b"},
      {"a NUL is encoded, not the end of the address", server.origin() + std::string("/a\0b", 4), "/a%00b"},
      {"no scheme is no address", host_port + "/x", ""},
      {"a host name before a colon reads as a scheme", "localhost:" + host_port.substr(host_port.find(':') + 1) + "/x",
       ""},
      {"not an address at all", "not a url", ""},
  };
  for (const auto& c : cases) {
    // Counting requests before and after each case proves whether anything was sent; a rejected
    // address must not reach the server.
    const std::size_t before = server.requests().size();
    auto r = client->send_sync(get(c.url));
    if (c.target.empty()) {
      EXPECT_FALSE(r.ok()) << c.why;
      EXPECT_EQ(server.requests().size(), before) << c.why;
    } else {
      ASSERT_TRUE(r.ok()) << c.why << ": " << r.error();
      ASSERT_EQ(server.requests().size(), before + 1) << c.why;
      // target is the request target as the server saw it, after trimming, slash conversion and
      // percent-encoding.
      EXPECT_EQ(server.requests().back().target, c.target) << c.why;
    }
  }
}

TEST(HttpClient, TimeOutBoundsTheWaitAndTheBodyRead) {
  FixtureServer server;
  // /slow holds its reply for 5 seconds, well past the 300 ms time-out, so the request must give
  // up early.
  server.serve("/slow", {.body = "{}", .delay = 5000ms});
  server.serve("/stall", {.body = std::string(1000, 'x'), .content_type = "text/plain", .stall_body = true});
  auto client = make_client();

  auto t0 = std::chrono::steady_clock::now();
  auto slow = client->send_sync(get(server.origin() + "/slow", 300ms));
  EXPECT_FALSE(slow.ok());  // nothing arrived: a failure to send
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2000ms);

  EXPECT_FALSE(client->send_sync(get(server.origin() + "/slow", 0ms)).ok());  // zero is not "no limit"
  // t0 is not reset, so this bound covers both slow requests together.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);

  // /stall sends the headers and then stops partway through its 1000-byte body; the test expects
  // the first 500 bytes.
  auto stalled = client->send_sync(get(server.origin() + "/stall", 300ms));
  ASSERT_TRUE(stalled.ok()) << stalled.error();  // the headers did arrive
  EXPECT_EQ(stalled->status, 200);
  ASSERT_TRUE(stalled->body_error.has_value());
  // What arrived before the time-out is kept alongside body_error.
  EXPECT_EQ(stalled->body, std::string(500, 'x'));
  // time_to_headers is measured up to the headers alone and stays within the time-out.
  EXPECT_LE(stalled->time_to_headers, 300ms);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 4000ms);
}

// A body is held only up to its request's cap, checked while it arrives: an endless body
// ends the exchange at the cap, whether the use refuses it or keeps what came first.
TEST(HttpClient, CapsTheBodyWhileReadingIt) {
  FixtureServer server;
  server.serve("/endless", {.body = "0123456789", .content_type = "text/plain", .endless_body = true});
  server.serve("/small", {.body = "0123456789", .content_type = "text/plain"});
  auto client = make_client();
  // 8 MiB, that is 8388608 bytes: the cap for both endless cases.
  constexpr std::size_t kCap = std::size_t{8} << 20;

  struct Case {
    const char* why;
    const char* path;
    HttpRequest::Overflow overflow;
    bool body_error;  // refused as too large
    std::size_t kept;
  } cases[] = {
      {"an endless body past a refusing cap fails as too large", "/endless", HttpRequest::Overflow::kFail, true, 0},
      {"an endless body past a keeping cap answers with its first bytes", "/endless",
       HttpRequest::Overflow::kKeepPrefix, false, kCap},
      {"a body within the cap is whole", "/small", HttpRequest::Overflow::kFail, false, 10},
  };
  for (const auto& c : cases) {
    // Watches resident memory for the length of one request. The 64 MiB bound, checked only when
    // kResidentBoundsHold is set, shows the cap holds while reading and not just afterwards.
    testing::ResidentSetWatch memory;
    HttpRequest request = get(server.origin() + c.path, 10000ms);
    // /small gets a cap equal to its 10-byte body, so a body exactly at the cap comes back whole;
    // the endless body gets kCap.
    request.max_body = c.path == std::string("/small") ? 10 : kCap;
    request.overflow = c.overflow;
    auto r = client->send_sync(request);
    const std::size_t growth = memory.peak_growth();
    ASSERT_TRUE(r.ok()) << c.why << ": " << r.error();
    if (testing::kResidentBoundsHold) {
      EXPECT_LT(growth, std::size_t{64} << 20) << c.why;
    }
    if (c.body_error) {
      ASSERT_TRUE(r->body_error.has_value()) << c.why;
      // The refusal text comes from body_too_large, the same wording as the "over 1000 bytes"
      // message checked further down.
      EXPECT_EQ(*r->body_error, body_too_large(kCap)) << c.why;
      EXPECT_LE(r->body.size(), kCap) << c.why;
    } else {
      EXPECT_FALSE(r->body_error.has_value()) << c.why << ": " << r->body_error.value_or("");
      ASSERT_EQ(r->body.size(), c.kept) << c.why;
      EXPECT_EQ(r->body.substr(0, 10), "0123456789") << c.why;
      // body_truncated is set only when a keeping cap cut the body, which here is the endless
      // case.
      EXPECT_EQ(r->body_truncated, c.path == std::string("/endless")) << c.why;
    }
  }
}

// A request without a time-out of its own still ends when its server goes silent or sends a
// byte now and then: the client's low-speed backstop (shortened here) fails it as too slow.
TEST(HttpClient, LowSpeedBackstopEndsSilentAndTricklingExchanges) {
  FixtureServer server;
  server.serve("/silent", {.body = "{}", .delay = 60000ms});
  server.serve("/trickle", {.content_type = "text/plain", .trickle_body = true});
  testing::clear_proxy_environment();
  // The backstop ends an exchange that moves fewer than 100 bytes per second for 1 second.
  // kNoTimeout leaves it as the only limit, so the test ends in seconds despite the 60 s delay.
  auto client = HttpClient::create({.low_speed_bytes = 100, .low_speed_time = 1s}).value();

  auto silent = client->send_sync(get(server.origin() + "/silent", HttpRequest::kNoTimeout));
  EXPECT_FALSE(silent.ok());  // nothing arrived: a failure to send

  auto trickle = client->send_sync(get(server.origin() + "/trickle", HttpRequest::kNoTimeout));
  ASSERT_TRUE(trickle.ok()) << trickle.error();  // the headers did arrive
  // The trickling body fails through body_error, after the headers already made the exchange a
  // success.
  EXPECT_TRUE(trickle->body_error.has_value());
}

// Completion callbacks run on the client's one I/O thread. One that throws must cost only its
// own request, not the thread every other request needs.
TEST(HttpClient, ACallbackThatThrowsLeavesTheClientWorking) {
  FixtureServer server;
  server.serve("/", {.body = "{}"});
  auto client = make_client();
  // The promise holds the test until the first callback is running and about to throw, so that
  // throw happens before the next request is queued.
  std::promise<void> thrown;
  client->send(get(server.origin() + "/"), [&thrown](Result<HttpResponse>) {
    thrown.set_value();
    throw std::runtime_error("a handler failed");
  });
  thrown.get_future().wait();
  // A second throwing callback, this one for an address that cannot be sent; the request after it
  // must still be served.
  client->send(get("not a url"), [](Result<HttpResponse>) { throw std::runtime_error("before sending"); });
  auto next = client->send_sync(get(server.origin() + "/"));
  ASSERT_TRUE(next.ok()) << next.error();
  EXPECT_EQ(next->body, "{}");
}

TEST(HttpClient, ReportsTheLibraryDescriptionOfAFailure) {
  auto client = make_client();
  auto r = client->send_sync(get("http://127.0.0.1:1/"));  // nothing listens on port 1
  ASSERT_FALSE(r.ok());
  // The failure text is the library's own, naming the address it could not reach.
  EXPECT_NE(r.error().find("127.0.0.1"), std::string::npos) << r.error();
}

TEST(HttpClient, SendSyncInsideACallbackFailsInsteadOfHanging) {
  FixtureServer server;
  server.serve("/", {.body = "{}"});
  auto client = make_client();
  auto inner = testing::await<std::string>([&](auto done) {
    client->send(get(server.origin() + "/"), [&, done](Result<HttpResponse>) {
      // This send_sync runs on the I/O thread that would have to deliver its own answer, so
      // waiting would never end; the test expects an error string instead of "ok".
      auto r = client->send_sync(get(server.origin() + "/"));
      done(r.ok() ? "ok" : r.error());
    });
  });
  EXPECT_NE(inner, "ok");
}

// Sets environment variables for one scope.
class ScopedEnv {
 public:
  // Clears every proxy variable first so only the listed ones apply. The destructor unsets the
  // listed names again, leaving no proxy variable set for the next case.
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

// A request may bound its body, keep a redirect as the answer and bypass the proxy variables:
// what a relay to this machine's own servers needs.
TEST(HttpClient, PerRequestBodyBoundRedirectsAndProxy) {
  FixtureServer server;
  server.serve("/big", {.body = std::string(3000, 'b'), .content_type = "text/plain"});
  // service.invalid is a reserved name that never resolves, so following this redirect could only
  // fail.
  server.serve("/away", {.status = 302, .body = "moved", .headers = {{"Location", "http://service.invalid/"}}});
  auto client = make_client();

  HttpRequest bounded = get(server.origin() + "/big");
  bounded.max_body = 1000;
  // A body longer than max_body, with no overflow setting of the request's own, comes back cut to
  // the cap with body_error also set, and the status stays 200.
  auto cut = client->send_sync(bounded);
  ASSERT_TRUE(cut.ok()) << cut.error();
  EXPECT_EQ(cut->status, 200);
  EXPECT_EQ(cut->body, std::string(1000, 'b'));
  EXPECT_EQ(cut->body_error, "response body too large (over 1000 bytes)");

  bounded.max_body = 3000;  // exactly the body's size fits
  auto whole = client->send_sync(bounded);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole->body.size(), 3000u);
  EXPECT_FALSE(whole->body_error);

  HttpRequest stay = get(server.origin() + "/away");
  stay.follow_redirects = false;
  auto redirect = client->send_sync(stay);
  ASSERT_TRUE(redirect.ok()) << redirect.error();
  EXPECT_EQ(redirect->status, 302);
  EXPECT_EQ(redirect->body, "moved");
  // Two requests to /big and one to /away: the redirect was not followed.
  EXPECT_EQ(server.requests().size(), 3u);  // the other host was never asked

  ScopedEnv env({{"HTTP_PROXY", "http://127.0.0.1:1"}, {"ALL_PROXY", "http://127.0.0.1:1"}});
  auto proxied_client = HttpClient::create({}).value();
  EXPECT_FALSE(proxied_client->send_sync(get(server.origin() + "/big")).ok());  // the dead proxy
  HttpRequest direct = get(server.origin() + "/big");
  // use_proxy false sends this one request directly despite the variables.
  direct.use_proxy = false;
  auto r = proxied_client->send_sync(direct);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->body.size(), 3000u);
}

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
      {"upper-case HTTP_PROXY, which libcurl alone ignores",
       {{"HTTP_PROXY", proxy.origin()}},
       "http://service.invalid/x?q=1",
       "via proxy"},
      {"lower-case http_proxy", {{"http_proxy", proxy.origin()}}, "http://service.invalid/x", "via proxy"},
      {"ALL_PROXY for a scheme without its own",
       {{"ALL_PROXY", proxy.origin()}},
       "http://service.invalid/",
       "via proxy"},
      {"NO_PROXY exempts the host",
       {{"HTTP_PROXY", "http://127.0.0.1:1"}, {"NO_PROXY", "127.0.0.1"}},
       direct.origin() + "/",
       "direct"},
      {"HTTPS_PROXY is not used for http", {{"HTTPS_PROXY", "http://127.0.0.1:1"}}, direct.origin() + "/", "direct"},
  };
  for (const auto& c : cases) {
    ScopedEnv env(c.env);
    // A new client per case, made after that case's variables are set.
    auto client = HttpClient::create({}).value();
    auto r = client->send_sync(get(c.url));
    ASSERT_TRUE(r.ok()) << c.why << ": " << r.error();
    EXPECT_EQ(r->body, c.expected_body) << c.why;
  }
  ASSERT_FALSE(proxy.requests().empty());
  // A forward proxy receives the full address as the request target, query included, not just the
  // path.
  EXPECT_EQ(proxy.requests().at(0).target, "http://service.invalid/x?q=1");
}

// A loopback proxy that answers one CONNECT with `reply`, then writes `then` down the tunnel
// and closes it.
class ConnectProxy {
 public:
  // Binding to port 0 (addr is zeroed) lets the system pick a free loopback port, which
  // getsockname then reads back into addr.
  ConnectProxy(std::string reply, std::string then) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("proxy socket");
    port_ = ntohs(addr.sin_port);
    // The thread serves a single connection. It reads until the blank line that ends the CONNECT
    // request, keeps the first line, sends reply followed by then, and half-closes its side.
    thread_ = std::thread([this, reply = std::move(reply), then = std::move(then)] {
      const int conn = accept(listener_, nullptr, nullptr);
      if (conn < 0) return;
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(conn, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      first_line_ = request.substr(0, request.find("\r\n"));
      // MSG_NOSIGNAL makes a client that already hung up give an error return instead of a SIGPIPE
      // that would end the test process.
      std::string out = reply + then;
      (void)send(conn, out.data(), out.size(), MSG_NOSIGNAL);
      shutdown(conn, SHUT_WR);
      // Draining until the client closes keeps close from discarding unread input with a reset,
      // which could cut off the reply before the client reads it.
      while (recv(conn, buf, sizeof buf, 0) > 0) {}
      close(conn);
    });
  }
  ~ConnectProxy() {
    // Shutting the listener down wakes a thread still blocked in accept, which then returns early,
    // so join does not wait for ever when no client connected.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
  }
  [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  [[nodiscard]] const std::string& first_line() const { return first_line_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::string first_line_;
  std::thread thread_;
};

// Through a proxy, the proxy's own "200 Connection established" is not the response: what
// fails after it (the TLS handshake, a refused tunnel) fails the request.
TEST(HttpClient, ATunnelThatFailsIsAFailureToSend) {
  struct Case {
    const char* why;
    std::string reply;
    std::string then;
  } cases[] = {
      {"tunnel opened, then no TLS but plain HTTP", "HTTP/1.1 200 Connection established\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno"},
      {"tunnel refused", "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n", ""},
  };
  for (const auto& c : cases) {
    ConnectProxy proxy(c.reply, c.then);
    ScopedEnv env({{"HTTPS_PROXY", proxy.origin()}});
    auto client = HttpClient::create({}).value();
    // An https address through HTTPS_PROXY makes the client ask for a tunnel to port 443, and the
    // proxy records that request line.
    auto r = client->send_sync(get("https://service.invalid/manifest"));
    // Neither the 200 followed by plain HTTP instead of a TLS handshake nor the 403 may be
    // reported as an answer; r->status is read only if the request succeeded.
    EXPECT_FALSE(r.ok()) << c.why << ": answered with status " << (r.ok() ? r->status : 0);
    EXPECT_EQ(proxy.first_line(), "CONNECT service.invalid:443 HTTP/1.1") << c.why;
  }
}

TEST(HttpClient, CarriesTheRootCertificates) {
  // The bundle is PEM text starting with a certificate header, and at over 100000 bytes it holds
  // far more than one certificate.
  EXPECT_EQ(ca_bundle().substr(0, 27), "-----BEGIN CERTIFICATE-----");
  EXPECT_GT(ca_bundle().size(), 100000u);
}

}  // namespace
}  // namespace tovren::net
