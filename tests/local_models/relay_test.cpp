#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "app/app.hpp"
#include "local_models/local_models.hpp"
#include "shell/headless/headless_shell.hpp"
#include "test_support.hpp"

namespace tovren::local_models {
namespace {

using namespace std::chrono_literals;
using testing::Canned;
using testing::FixtureServer;
using testing::Recorded;

int port_of(const FixtureServer& server) { return std::stoi(server.origin().substr(server.origin().rfind(':') + 1)); }

std::unique_ptr<net::HttpClient> make_client() {
  testing::clear_proxy_environment();
  return net::HttpClient::create({}).value();
}

Result<RelayReply> relay_sync(net::HttpClient& client, RelayRequest request, const std::vector<int>& ports) {
  std::promise<Result<RelayReply>> p;
  auto f = p.get_future();
  relay(
      client, request, [&p](Result<RelayReply> r) { p.set_value(std::move(r)); }, ports);
  return f.get();
}

const std::string kRefusedTargets =
    "Local relay refused: only http://127.0.0.1 and http://localhost on ports 11434 and 1234 are reached";

TEST(LocalRelay, ReachesOnlyTheTwoLoopbackServers) {
  struct Case {
    const char* url;
    const char* why;
  } refused[] = {
      {"http://example.com:11434/api/tags", "another host on an allowed port"},
      {"http://127.0.0.1.example.com:11434/api/tags", "a name that starts like the loopback address"},
      {"http://localhost.example.com:1234/v1/models", "a name that starts like localhost"},
      {"http://127.0.0.2:11434/api/tags", "another address of the loopback net is not a model server"},
      {"http://[::1]:11434/api/tags", "only the two names, not the IPv6 form"},
      {"http://127.0.0.1:8080/", "another port on the loopback address"},
      {"http://127.0.0.1/api/tags", "the default port"},
      {"http://localhost:12345/v1/models", "a port that only starts like an allowed one"},
      {"file:///etc/passwd", "a file"},
      {"https://127.0.0.1:11434/api/tags", "https: the local servers speak plain http"},
      {"ftp://127.0.0.1:1234/", "another scheme"},
      {"http://user:secret@127.0.0.1:11434/api/tags", "credentials in the address"},
      {"http://127.0.0.1:11434@example.com:1234/", "a user name that looks like the loopback address"},
  };
  for (const auto& c : refused) {
    auto r = check_target(c.url);
    ASSERT_FALSE(r.ok()) << c.why;
    EXPECT_EQ(r.error(), kRefusedTargets) << c.why;
  }
  for (const char* url : {"not an address", "", "http://127.0.0.1:114340/"}) {
    auto r = check_target(url);
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_EQ(r.error().rfind("Local relay refused: not an address: ", 0), 0u) << r.error();
  }
  struct Allowed {
    const char* url;
    const char* sent;
  } allowed[] = {
      {"http://127.0.0.1:11434/api/tags", "http://127.0.0.1:11434/api/tags"},
      {"http://localhost:1234/v1/models", "http://localhost:1234/v1/models"},
      {"http://LOCALHOST:1234/v1/chat/completions#x", "http://localhost:1234/v1/chat/completions"},
      {"http://0x7f.1:11434/api/chat", "http://127.0.0.1:11434/api/chat"},  // the same address, written oddly
  };
  for (const auto& a : allowed) {
    auto r = check_target(a.url);
    ASSERT_TRUE(r.ok()) << a.url << ": " << r.error();
    EXPECT_EQ(*r, a.sent);
  }
}

// A stand-in for Ollama on a free port; the allowed ports are the test's seam.
class FakeOllama : public ::testing::Test {
 protected:
  FakeOllama() : ports_{port_of(server_)}, client_(make_client()) {
    server_.serve("/api/tags", {.body = R"({"models":[{"name":"llama3.2:3b","size":2019393189}]})"});
    server_.handle("/api/chat", [](const Recorded& r) {
      auto request = json::parse(r.body);
      std::string model = request ? json::string_or(*request, "model", "") : "";
      return Canned{.body = Json{{"message", {{"role", "assistant"}, {"content", "Hello from " + model}}}}.dump()};
    });
    server_.serve("/missing", {.status = 404, .body = R"({"error":"not found"})"});
  }

  std::string url(const std::string& path, const std::string& host = "127.0.0.1") {
    return "http://" + host + ":" + std::to_string(ports_[0]) + path;
  }

  FixtureServer server_;
  std::vector<int> ports_;
  std::unique_ptr<net::HttpClient> client_;
};

TEST_F(FakeOllama, ForwardsTheRequestWithoutTheBrowsersOrigin) {
  auto tags = relay_sync(*client_, {url("/api/tags"), "GET", std::nullopt, 2000}, ports_);
  ASSERT_TRUE(tags.ok()) << tags.error();
  EXPECT_EQ(tags->status, 200);
  EXPECT_EQ(tags->body, R"({"models":[{"name":"llama3.2:3b","size":2019393189}]})");
  EXPECT_EQ(tags->to_json().dump(), Json({{"status", 200}, {"body", tags->body}}).dump());

  const std::string chat_body = R"({"model":"llama3.2:3b","stream":false,"messages":[{"role":"user","content":"Hi"}]})";
  auto chat = relay_sync(*client_, {url("/api/chat", "localhost"), "POST", chat_body, 2000}, ports_);
  ASSERT_TRUE(chat.ok()) << chat.error();
  EXPECT_EQ(chat->status, 200);
  EXPECT_EQ(json::parse(chat->body).value()["message"]["content"], "Hello from llama3.2:3b");

  auto missing = relay_sync(*client_, {url("/missing"), "GET", std::nullopt, 2000}, ports_);
  ASSERT_TRUE(missing.ok()) << missing.error();  // an error status is the server's answer
  EXPECT_EQ(missing->status, 404);

  auto seen = server_.requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].method, "POST");
  EXPECT_EQ(seen[1].body, chat_body);
  EXPECT_EQ(seen[1].headers["content-type"], "application/json");
  for (const auto& r : seen) {
    // What makes Ollama and LM Studio refuse the browser's pages is never sent.
    EXPECT_EQ(r.headers.count("origin"), 0u) << r.path;
    EXPECT_EQ(r.headers.count("referer"), 0u) << r.path;
    EXPECT_EQ(r.headers.count("cookie"), 0u) << r.path;
  }
}

TEST_F(FakeOllama, RefusesBeforeSendingAnything) {
  struct Case {
    RelayRequest request;
    std::string error;
  } cases[] = {
      {{url("/api/tags"), "DELETE", std::nullopt, 2000}, "Local relay refused: method DELETE (GET or POST only)"},
      {{url("/api/tags"), "get", std::nullopt, 2000}, "Local relay refused: method get (GET or POST only)"},
      {{url("/api/chat"), "POST", std::string("{\"model\":"), 2000}, "Local relay refused: the body is not JSON"},
      {{url("/api/chat"), "POST", "\"" + std::string(kMaxRequestBody, 'x') + "\"", 2000},
       "Local relay refused: the body exceeds 1048576 bytes"},
  };
  for (const auto& c : cases) {
    auto r = relay_sync(*client_, c.request, ports_);
    ASSERT_FALSE(r.ok()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  // The real ports are not this server's: the default list refuses it.
  auto r = relay_sync(*client_, {url("/api/tags"), "GET", std::nullopt, 2000}, kServerPorts);
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(FakeOllama, NeverLeavesTheLoopbackServer) {
  FixtureServer elsewhere;
  elsewhere.serve("*", {.body = "elsewhere"});
  server_.serve("/api/moved", {.status = 302, .body = "", .headers = {{"Location", elsewhere.origin() + "/x"}}});
  auto moved = relay_sync(*client_, {url("/api/moved"), "GET", std::nullopt, 2000}, ports_);
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_EQ(moved->status, 302);  // the redirect is the answer; it is not followed
  EXPECT_TRUE(elsewhere.requests().empty());

  // A proxy named in the environment does not carry loopback traffic.
  setenv("HTTP_PROXY", elsewhere.origin().c_str(), 1);
  setenv("ALL_PROXY", elsewhere.origin().c_str(), 1);
  auto proxied_env_client = net::HttpClient::create({}).value();
  auto tags = relay_sync(*proxied_env_client, {url("/api/tags"), "GET", std::nullopt, 2000}, ports_);
  testing::clear_proxy_environment();
  ASSERT_TRUE(tags.ok()) << tags.error();
  EXPECT_EQ(tags->status, 200);
  EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(FakeOllama, BoundsTheWaitAndTheAnswer) {
  server_.serve("/api/slow", {.body = "{}", .delay = 5000ms});
  server_.serve("/api/huge", {.body = std::string(kMaxResponseBody + 1, ' '), .content_type = "text/plain"});
  auto t0 = std::chrono::steady_clock::now();
  auto slow = relay_sync(*client_, {url("/api/slow"), "GET", std::nullopt, 300}, ports_);
  ASSERT_FALSE(slow.ok());
  EXPECT_EQ(slow.error().rfind("Local relay failed: ", 0), 0u) << slow.error();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 2500ms);

  auto huge = relay_sync(*client_, {url("/api/huge"), "GET", std::nullopt, 5000}, ports_);
  ASSERT_FALSE(huge.ok());
  EXPECT_EQ(huge.error(), "Local relay failed: response body too large (over 8388608 bytes)");

  // A page cannot ask for a wait longer than two minutes, nor for none.
  auto none = relay_sync(*client_, {url("/api/slow"), "GET", std::nullopt, -1}, ports_);
  EXPECT_FALSE(none.ok());
}

// The command as the pages reach it: its arguments and its refusal, through the real table.
TEST(LocalRelayCommand, IsInTheTableAndRefusesOtherHosts) {
  auto shared = app::create_shared_objects({}).value();
  shell::HeadlessShell shell;
  app::Dispatcher dispatcher(app::command_table(), app::Context{shared, shell});
  auto call = [&](std::string args) {
    std::promise<Result<Json>> p;
    dispatcher.dispatch("relay_local_model_native", app::Payload{std::move(args), false},
                        [&p](Result<Json> r) { p.set_value(std::move(r)); });
    return p.get_future().get();
  };
  auto refused = call(R"({"url":"http://example.com:11434/api/tags","method":"GET","body":null,"timeoutMs":1400})");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kRefusedTargets);
  auto missing = call(R"({"url":"http://127.0.0.1:11434/api/tags","method":"GET"})");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("missing required key timeoutMs"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace tovren::local_models
