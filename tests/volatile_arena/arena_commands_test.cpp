#include <future>
#include <string>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "shell/headless/headless_shell.hpp"

namespace {

using tovren::Json;
using tovren::Result;

class ArenaCommands : public ::testing::Test {
 protected:
  ArenaCommands()
      : shared_(std::move(tovren::app::create_shared_objects({})).value()),
        dispatcher_(tovren::app::command_table(), {shared_, shell_}) {}

  // The answer as the page would see it: JSON text, or "error: " and the error text.
  std::string call(const std::string& command, const std::string& args = "{}") {
    std::promise<Result<Json>> answer;
    dispatcher_.dispatch(command, {args, false}, [&](Result<Json> r) { answer.set_value(std::move(r)); });
    auto r = answer.get_future().get();
    return r ? tovren::app::to_text(*r) : "error: " + r.error();
  }

  std::string pinned() const { return shared_.arena->status()->pinnedNonPageable ? "true" : "false"; }

  tovren::shell::HeadlessShell shell_;
  tovren::app::SharedObjects shared_;
  tovren::app::Dispatcher dispatcher_;
};

TEST_F(ArenaCommands, StoreReadWipeRoundTrip) {
  const std::string mechanism = R"j("lockMechanism":"Win32 VirtualLock (Non-Pageable Physical RAM)")j";
  EXPECT_EQ(call("lock_secret_in_ram", R"({"key":"vault","value":"hunter2"})"),
            R"({"capacityBytes":65536,"usedBytes":7,"secretsStored":1,"pinnedNonPageable":)" + pinned() + "," +
                mechanism + R"(,"zeroizationsCount":0})");
  EXPECT_EQ(call("read_locked_secret", R"({"key":"vault"})"), R"("hunter2")");
  EXPECT_EQ(call("read_locked_secret", R"({"key":"missing"})"), "null");
  EXPECT_EQ(call("zeroize_volatile_arena"),
            R"({"capacityBytes":65536,"usedBytes":0,"secretsStored":0,"pinnedNonPageable":)" + pinned() + "," +
                mechanism + R"(,"zeroizationsCount":1})");
  EXPECT_EQ(call("read_locked_secret", R"({"key":"vault"})"), "null");
  EXPECT_EQ(call("get_volatile_arena_status"),
            R"({"capacityBytes":65536,"usedBytes":0,"secretsStored":0,"pinnedNonPageable":)" + pinned() + "," +
                mechanism + R"(,"zeroizationsCount":1})");
}

TEST_F(ArenaCommands, RefusalsNeverEchoTheSecret) {
  const std::string secret(4097, 'z');
  const std::string answer = call("lock_secret_in_ram", R"({"key":"big","value":")" + secret + R"("})");
  EXPECT_EQ(answer, "error: Secret exceeds 4 KiB per-slot guard");
  // A value of the wrong type is refused by the bridge before the arena sees it.
  EXPECT_EQ(call("lock_secret_in_ram", R"({"key":"k","value":null})"),
            "error: invalid args `value` for command `lock_secret_in_ram`: invalid type: null, expected a string");
  EXPECT_EQ(call("read_locked_secret", "{}"),
            "error: invalid args `key` for command `read_locked_secret`: command read_locked_secret missing "
            "required key key");
}

}  // namespace
