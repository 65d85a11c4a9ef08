/*
 * Tests for the command dispatcher: how it routes by name, how it rejects bad arguments with exact
 * error text, and which thread a command runs on. The fixture builds a Dispatcher over the table
 * from test_table() with a Context over shared objects and a headless shell. Its call() dispatches
 * one command and blocks on a promise until the completion callback delivers the Result, so each
 * test reads like a synchronous call. The cases cover unknown names, wrongly typed or missing
 * keys, bytes payloads, handler errors passed through unchanged, Ui commands on the caller's
 * thread and many overlapping pool calls. The last test checks that Json text conversion replaces
 * invalid UTF-8.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/app.hpp"
#include "shell/headless/headless_shell.hpp"

namespace tovren::app {
namespace {

// Commands shaped like the browser's own, with handlers that echo what they decoded.
std::vector<Command> test_table() {
  std::vector<Command> t;
  // Takes one text key and echoes it, so a test can see what was decoded.
  t.push_back({"close_tab_webview",
               RunsOn::Pool,
               {{"tabId", ArgKind::Text}},
               sync_handler([](Context&, const Args& a) -> Result<Json> { return Json(a.text(0)); })});
  t.push_back({"tovren_ai_overview",
               RunsOn::Pool,
               {{"query", ArgKind::Text}, {"results", ArgKind::List}, {"cloudOrigin", ArgKind::OptionalText}},
               sync_handler([](Context&, const Args& a) -> Result<Json> {
                 Json out;
                 out["query"] = a.text(0);
                 out["results"] = a.list(1).size();
                 // An absent or null cloudOrigin shows up in the output as JSON null.
                 out["cloudOrigin"] = a.optional_text(2) ? Json(*a.optional_text(2)) : Json(nullptr);
                 return out;
               })});
  t.push_back({"sync_tab_webview",
               RunsOn::Pool,
               {{"bounds", ArgKind::Bounds}},
               sync_handler([](Context&, const Args& a) -> Result<Json> {
                 const auto& b = a.bounds(0);
                 // Returns every placement field in order, so the test can compare the whole
                 // decoded struct at once.
                 return Json::array({b.tabId, b.url, b.x, b.y, b.width, b.height, b.visible});
               })});
  t.push_back({"get_network_shield_status", RunsOn::Ui, {}, sync_handler([](Context&, const Args&) -> Result<Json> {
                 // Reports a hash of the thread it ran on, which UiCommandsRunOnTheCallingThread
                 // compares with the caller's thread.
                 return Json{{"thread", std::hash<std::thread::id>{}(std::this_thread::get_id())}};
               })});
  t.push_back({"fails", RunsOn::Pool, {}, sync_handler([](Context&, const Args&) -> Result<Json> {
                 // The handler's own error text should reach the caller untouched.
                 return Error{"Fetch failed: nope"};
               })});
  // Answers after a delay given in the arguments, so calls finish out of order.
  t.push_back({"echo_later",
               RunsOn::Pool,
               {{"delayMs", ArgKind::Text}, {"value", ArgKind::Text}},
               sync_handler([](Context&, const Args& a) -> Result<Json> {
                 // std::stoi is given the delay as text because the key is declared as
                 // ArgKind::Text.
                 std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(a.text(0))));
                 return Json(a.text(1));
               })});
  return t;
}

class DispatcherTest : public ::testing::Test {
 protected:
  // shared_ and shell_ are declared before dispatcher_, so they are built first, and the Context
  // handed to the Dispatcher refers to objects that already exist.
  DispatcherTest()
      : shared_(std::move(create_shared_objects({})).value()), dispatcher_(test_table(), Context{shared_, shell_}) {}

  Result<Json> call(std::string_view name, std::string args, bool bytes = false) {
    std::promise<Result<Json>> p;
    // The callback captures p by reference, which holds only because get() below waits until the
    // callback has run.
    dispatcher_.dispatch(name, Payload{std::move(args), bytes}, [&](Result<Json> r) { p.set_value(std::move(r)); });
    return p.get_future().get();
  }

  std::string error_of(std::string_view name, std::string args) {
    auto r = call(name, std::move(args));
    EXPECT_FALSE(r.ok());
    // On success the EXPECT above has already recorded a failure, and "" is returned so the
    // comparison fails too.
    return r.ok() ? "" : r.error();
  }

  SharedObjects shared_;
  shell::HeadlessShell shell_;
  Dispatcher dispatcher_;
};

TEST_F(DispatcherTest, NamesMatchExactly) {
  EXPECT_EQ(error_of("nope", "{}"), "Command nope not found");
  EXPECT_EQ(error_of("Close_Tab_Webview", R"({"tabId":"a"})"), "Command Close_Tab_Webview not found");
  // The trailing space is kept in the name, which is why the message shows two spaces.
  EXPECT_EQ(error_of("close_tab_webview ", R"({"tabId":"a"})"), "Command close_tab_webview  not found");
  EXPECT_EQ(error_of("", "{}"), "Command  not found");
}

TEST_F(DispatcherTest, RejectsBadArgumentsWithTheBridgeText) {
  const std::string close = "invalid args `tabId` for command `close_tab_webview`: ";
  const std::string ai_results = "invalid args `results` for command `tovren_ai_overview`: ";
  const std::string ai_origin = "invalid args `cloudOrigin` for command `tovren_ai_overview`: ";
  const std::string sync = "invalid args `bounds` for command `sync_tab_webview`: ";
  // Every placement field except visible, so each case adds only what it tests.
  const std::string bounds = R"("tabId":"t","url":"u","x":1,"y":2,"width":3,"height":4)";
  struct Case {
    const char* command;
    std::string args;
    std::string error;
  };
  const Case cases[] = {
      {"close_tab_webview", "{}", close + "command close_tab_webview missing required key tabId"},
      {"close_tab_webview", R"({"tabId":null})", close + "invalid type: null, expected a string"},
      {"close_tab_webview", R"({"tabId":5})", close + "invalid type: integer `5`, expected a string"},
      {"close_tab_webview", R"({"tabId":1.5})", close + "invalid type: floating point `1.5`, expected a string"},
      {"close_tab_webview", R"({"tabId":true})", close + "invalid type: boolean `true`, expected a string"},
      {"close_tab_webview", R"({"tabId":["a"]})", close + "invalid type: sequence, expected a string"},
      {"close_tab_webview", R"({"tabId":{}})", close + "invalid type: map, expected a string"},
      {"close_tab_webview", "[]", close + "command close_tab_webview missing required key tabId"},
      {"tovren_ai_overview", R"({"query":"q"})",
       ai_results + "command tovren_ai_overview missing required key results"},
      {"tovren_ai_overview", R"({"query":"q","results":null})", ai_results + "invalid type: null, expected a sequence"},
      {"tovren_ai_overview", R"({"query":"q","results":"x"})",
       ai_results + "invalid type: string \"x\", expected a sequence"},
      {"tovren_ai_overview", R"({"query":"q","results":[],"cloudOrigin":7})",
       ai_origin + "invalid type: integer `7`, expected a string"},
      // The first failing key in row order is reported.
      {"tovren_ai_overview", R"({"results":5})",
       "invalid args `query` for command `tovren_ai_overview`: command tovren_ai_overview missing required key query"},
      // The placement's own reasons are tested beside its decoding; here, that they reach the
      // caller, and that a field written twice is seen in the text before the parsed value
      // keeps only its last copy (a repeat one level deeper is not a repeated field).
      {"sync_tab_webview", "{\"bounds\":{" + bounds + "}}", sync + "missing field `visible`"},
      {"sync_tab_webview", "{\"bounds\":{" + bounds + R"(,"visible":true,"x":9}})", sync + "duplicate field `x`"},
      {"sync_tab_webview",
       R"({"bounds":{"tabId":"t","url":"u","x":1,"y":2,"width":"3","height":4,"visible":true,"o":{"a":1,"a":2}}})",
       sync + "invalid type: string \"3\", expected f64"},
  };
  for (const auto& c : cases) {
    // The streamed command and arguments identify which row failed.
    EXPECT_EQ(error_of(c.command, c.args), c.error) << c.command << " " << c.args;
  }
}

TEST_F(DispatcherTest, ABytesPayloadCarriesNoKeys) {
  // The empty string with bytes=true stands for a binary payload, which has no keys to look up.
  auto r = call("close_tab_webview", "", /*bytes=*/true);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(),
            "invalid args `tabId` for command `close_tab_webview`: command close_tab_webview expected a value for "
            "key tabId but the IPC call used a bytes payload");
  // A command without keys does not care.
  EXPECT_TRUE(call("get_network_shield_status", "", true).ok());
}

TEST_F(DispatcherTest, ExtraKeysAreIgnoredAndNullOptionalTextIsAbsent) {
  auto r = call("tovren_ai_overview", R"({"query":"q","results":[1,2],"cloudOrigin":null,"extra":{"x":1}})");
  ASSERT_TRUE(r.ok());
  // The extra key is dropped and results is reported as its length, 2.
  EXPECT_EQ(to_text(*r), R"({"query":"q","results":2,"cloudOrigin":null})");
  r = call("tovren_ai_overview", R"({"query":"q","results":[]})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(to_text(*r), R"({"query":"q","results":0,"cloudOrigin":null})");
  r = call("tovren_ai_overview", R"({"query":"q","results":[],"cloudOrigin":"https://c.test"})");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["cloudOrigin"], "https://c.test");
  // The decoded placement reaches the handler.
  r = call("sync_tab_webview",
           R"({"bounds":{"tabId":"t","url":"u","x":1.5,"y":2,"width":3,"height":4,"visible":false,"zoom":2}})");
  ASSERT_TRUE(r.ok()) << r.error();
  // y, width and height come back as 2.0, 3.0 and 4.0, which shows they were decoded as doubles,
  // and the unknown zoom key is ignored.
  EXPECT_EQ(to_text(*r), R"(["t","u",1.5,2.0,3.0,4.0,false])");
}

TEST_F(DispatcherTest, CommandFailuresAreOneErrorText) { EXPECT_EQ(error_of("fails", "{}"), "Fetch failed: nope"); }

TEST_F(DispatcherTest, UiCommandsRunOnTheCallingThread) {
  auto r = call("get_network_shield_status", "{}");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ((*r)["thread"].get<std::size_t>(), std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

TEST_F(DispatcherTest, ManyPoolCallsOutstandingEachGetTheirOwnAnswer) {
  constexpr int kCalls = 64;
  std::vector<std::promise<Result<Json>>> answers(kCalls);
  std::vector<int> finish_order;
  std::mutex mu;
  for (int i = 0; i < kCalls; ++i) {
    // Early calls sleep longest, so answers arrive in roughly reverse order.
    const int delay = (kCalls - i) % 8 * 5;
    dispatcher_.dispatch(
        "echo_later",
        Payload{R"({"delayMs":")" + std::to_string(delay) + R"(","value":"v)" + std::to_string(i) + "\"}"},
        [&, i](Result<Json> r) {
          {
            std::lock_guard lock(mu);
            // The mutex guards finish_order, since callbacks arrive on pool threads.
            finish_order.push_back(i);
          }
          answers[i].set_value(std::move(r));
        });
  }
  for (int i = 0; i < kCalls; ++i) {
    // Each answer is matched to its own index, so any mix-up between calls shows up here whatever
    // the finish order.
    auto r = answers[i].get_future().get();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->get<std::string>(), "v" + std::to_string(i));
  }
  // A sorted order would mean the calls ran one after another in dispatch order.
  EXPECT_FALSE(std::is_sorted(finish_order.begin(), finish_order.end()));  // not serialised
}

TEST(Json, InvalidUtf8IsReplacedNotThrown) {
  // The 0xff byte is not valid UTF-8, and conversion must replace it rather than throw.
  EXPECT_EQ(to_text(Json(std::string("a\xff"
                                     "b"))),
            "\"a\xEF\xBF\xBD"
            "b\"");
}

}  // namespace
}  // namespace tovren::app
