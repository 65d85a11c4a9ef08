// Tab web views, the session wipe and the telemetry poll.
#include "app/commands.hpp"
#include "app/guard.hpp"

namespace tovren::app {
namespace {

tabs::TabServices tab_services(Context& ctx) {
  auto& shield = *ctx.shared.shield;
  auto& registry = *ctx.shared.registry;
  return {
      .guard = [&shield](std::string_view address,
                         std::size_t& stripped) { return guard_navigation(address, shield, &stripped); },
      .recount =
          [&shield](std::size_t stripped) {
            if (stripped != 0) shield.params_stripped.fetch_add(stripped, std::memory_order_relaxed);
          },
      .scripts_for_url = [&registry](std::string_view url) { return extensions::scripts_for_url(registry, url); },
      .init_script = [](std::string_view bundle) { return tab_init_script(bundle); },
  };
}

}  // namespace

void add_tabs_commands(std::vector<Command>& table) {
  table.push_back({"sync_tab_webview",
                   RunsOn::Pool,
                   {{"bounds", ArgKind::Bounds}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     auto done =
                         tabs::sync_tab_webview(ctx.shell, *ctx.shared.state, tab_services(ctx), args.bounds(0));
                     if (!done) return Error{done.error()};
                     return Json(nullptr);
                   })});
  table.push_back(
      {"hide_all_tab_webviews", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         tabs::hide_all_tab_webviews(ctx.shell, *ctx.shared.state);
         return Json(nullptr);
       })});
  table.push_back({"close_tab_webview",
                   RunsOn::Pool,
                   {{"tabId", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     tabs::close_tab_webview(ctx.shell, *ctx.shared.state, args.text(0));
                     return Json(nullptr);
                   })});
  table.push_back({"reload_tab_webview",
                   RunsOn::Pool,
                   {{"tabId", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     tabs::reload_tab_webview(ctx.shell, args.text(0));
                     return Json(nullptr);
                   })});
  table.push_back(
      {"nuke_browsing_session", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         tabs::nuke_browsing_session(ctx.shell, *ctx.shared.state, *ctx.shared.arena);
         return Json(nullptr);
       })});
  table.push_back(
      {"get_native_telemetry", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         return Json(tabs::get_native_telemetry(*ctx.shared.state).to_json());
       })});
}

}  // namespace tovren::app
