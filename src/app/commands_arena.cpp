// The secret arena's commands: store, read, status and wipe.
#include "app/commands.hpp"

namespace tovren::app {
namespace {

// An arena failure becomes the reply's error text; otherwise the reply is the status's JSON.
Result<Json> status_json(const Result<volatile_arena::ArenaStatus>& status) {
  if (!status) return Error{status.error()};
  return Json(status->to_json());
}

}  // namespace

void add_arena_commands(std::vector<Command>& table) {
  table.push_back({"lock_secret_in_ram",
                   RunsOn::Pool,
                   {{"key", ArgKind::Text}, {"value", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // The answer is the arena status after the store, not the stored value.
                     return status_json(ctx.shared.arena->store(args.text(0), args.text(1)));
                   })});
  table.push_back({"read_locked_secret",
                   RunsOn::Pool,
                   {{"key", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // The result wraps an optional: a failure becomes the error text, an absent
                     // key answers JSON null, and otherwise the secret string is moved into the
                     // reply.
                     auto secret = ctx.shared.arena->read(args.text(0));
                     if (!secret) return Error{secret.error()};
                     if (!secret->has_value()) return Json(nullptr);
                     return Json(std::move(**secret));
                   })});
  table.push_back(
      {"get_volatile_arena_status", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         return status_json(ctx.shared.arena->status());
       })});
  table.push_back(
      {"zeroize_volatile_arena", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         // The answer is the arena status taken after the wipe.
         return status_json(ctx.shared.arena->zeroize());
       })});
}

}  // namespace tovren::app
