/*
 * Tests HeadlessShell, which records web-view creations and requests as log lines instead of
 * showing anything. request and post put work into one queue that drain runs in posting order.
 * Creating and closing a view change the set of known labels at once, and each request is logged
 * when it runs. The tests cover ordering within one thread and across threads, reuse of a closed
 * label, and reported creation failures.
 */
#include <gtest/gtest.h>

#include <thread>

#include "shell/headless/headless_shell.hpp"

namespace tovren::shell {
namespace {

TEST(HeadlessShell, RunsRequestsAndTasksInTheOrderPosted) {
  HeadlessShell shell;
  // The rectangle is x, y, width and height, logged as "1,2 30x40".
  ASSERT_TRUE(shell.add_child_webview("main", {"tab_wv_a", "https://a.test/", "init", {1, 2, 30, 40}}).ok());
  std::vector<int> ran;
  shell.request("tab_wv_a", req::Hide{});
  // Posted tasks share the queue with requests. The ran vector and the log together show they run
  // interleaved in posting order.
  shell.post([&] { ran.push_back(1); });
  shell.request("tab_wv_a", req::Move{5, 6});
  shell.request("tab_wv_a", req::Resize{7.5, 8});
  shell.request("tab_wv_a", req::Navigate{"https://b.test/"});
  shell.post([&] { ran.push_back(2); });
  shell.request("tab_wv_a", req::Show{});
  shell.drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(shell.log(), (std::vector<std::string>{
                             "create tab_wv_a https://a.test/ 1,2 30x40",
                             "tab_wv_a hide",
                             "tab_wv_a move 5,6",
                             "tab_wv_a resize 7.5x8",
                             "tab_wv_a navigate https://b.test/",
                             "tab_wv_a show",
                         }));
  // The stored rectangle follows the last move and resize, and the fractional width 7.5 is kept.
  auto rect = shell.rect("tab_wv_a");
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->x, 5);
  EXPECT_EQ(rect->width, 7.5);
  EXPECT_EQ(shell.init_script("tab_wv_a"), "init");
}

TEST(HeadlessShell, RequestsFromManyThreadsKeepEachThreadsOrder) {
  HeadlessShell shell;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // Four threads each send 50 moves to their own label, from w0 to w3.
      for (int i = 0; i < 50; ++i) shell.request("w" + std::to_string(t), req::Move{double(i), 0});
    });
  }
  for (auto& th : threads) th.join();
  shell.drain();
  std::vector<int> last(4, -1);
  for (const auto& line : shell.log()) {
    // In "wN move i,0", line[1] is the thread digit. This only works because every label has a
    // single digit.
    int t = line[1] - '0';
    int i = std::stoi(line.substr(line.find("move ") + 5));
    // Each thread's moves must appear as 0, 1, 2 and so on. Lines from different threads may
    // interleave.
    EXPECT_EQ(i, last[t] + 1) << line;
    last[t] = i;
  }
  EXPECT_EQ(last, (std::vector<int>{49, 49, 49, 49}));
}

TEST(HeadlessShell, CloseFreesTheLabelAtOnceForALaterCreation) {
  HeadlessShell shell;
  ASSERT_TRUE(shell.add_child_webview("main", {"x", "https://a.test/", "", {}}).ok());
  EXPECT_TRUE(shell.webview_exists("x"));
  shell.request("x", req::Close{});
  // The label is gone before drain runs the close, so the creation below can reuse it at once.
  EXPECT_FALSE(shell.webview_exists("x"));  // before the UI thread ran the close
  EXPECT_TRUE(shell.add_child_webview("main", {"x", "https://b.test/", "", {}}).ok());
  shell.drain();
  // The new view was created without a rectangle, so it is logged as "0,0 0x0".
  EXPECT_EQ(shell.log().back(), "create x https://b.test/ 0,0 0x0");
}

TEST(HeadlessShell, CreationReportsTheEngineError) {
  HeadlessShell shell;
  // While a failure text is set, creation returns that text as its error and no view is
  // registered. std::nullopt clears it.
  shell.fail_creations_with("engine refused");
  auto r = shell.add_child_webview("main", {"x", "https://a.test/", "", {}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "engine refused");
  EXPECT_FALSE(shell.webview_exists("x"));
  shell.fail_creations_with(std::nullopt);
  EXPECT_TRUE(shell.add_child_webview("main", {"x", "https://a.test/", "", {}}).ok());
  // A second creation under a label that is still live is refused.
  EXPECT_FALSE(shell.add_child_webview("main", {"x", "https://a.test/", "", {}}).ok());  // label taken

  // Without a main window there is no parent, so creating a child view fails.
  HeadlessShell windowless({.has_main_window = false});
  EXPECT_FALSE(windowless.window_exists("main"));
  EXPECT_FALSE(windowless.add_child_webview("main", {"y", "https://a.test/", "", {}}).ok());
}

}  // namespace
}  // namespace tovren::shell
