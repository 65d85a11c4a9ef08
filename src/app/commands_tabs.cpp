// Tab web views, the session wipe and the telemetry poll.
#include "app/commands.hpp"
#include "app/guard.hpp"
#include "app/session_wipe.hpp"
#include "network_shield/network_shield.hpp"
#include "shell/download_names.hpp"

namespace tovren::app {

// The callbacks capture the shield, the extension registry and the exception list by reference.
// The shared objects must therefore outlive every TabServices built here.
tabs::TabServices tab_services(SharedObjects& shared) {
  auto& shield = *shared.shield;
  auto& registry = *shared.registry;
  auto& exceptions = *shared.shield_exceptions;
  return {
      .guard =
          [&shield, &exceptions](std::string_view address, std::size_t& stripped) {
            // A navigation with no originating page; the number of stripped parts is written back
            // through `stripped`.
            return network_shield::guard_navigation(address, shield, exceptions, {}, &stripped);
          },
      .recount = [&shield](std::size_t stripped) { network_shield::recount_stripped(shield, stripped); },
      .scripts_for_url = [&registry](std::string_view url) { return extensions::scripts_for_url(registry, url); },
      .init_script = [](std::string_view bundle) { return tab_init_script(bundle); },
      .page_guard =
          [&shield, &exceptions](std::string_view address, std::string_view from_page, std::size_t& stripped) {
            // The same check, given the page the navigation starts from.
            return network_shield::guard_navigation(address, shield, exceptions, from_page, &stripped);
          },
      .shield_off = [&exceptions](std::string_view url) { return exceptions.covers(url); },
      .verdict_epoch = [&exceptions] { return exceptions.generation(); },
      .site_of = [](std::string_view url) { return network_shield::site_of(url); },
      .preview =
          [&exceptions](std::string_view address) {
            // Counted on a scratch tally: only the verdict is wanted here.
            network_shield::NetworkShieldTelemetry scratch;
            // The null pointer asks for no stripped count, and the real shield counters are left
            // untouched.
            return network_shield::guard_navigation(address, scratch, exceptions, {}, nullptr);
          },
  };
}

namespace {
// Each call builds a fresh TabServices for the handler that needs it.
tabs::TabServices tab_services(Context& ctx) { return tab_services(ctx.shared); }
}  // namespace

void add_tabs_commands(std::vector<Command>& table) {
  table.push_back({"sync_tab_webview",
                   RunsOn::Pool,
                   {{"bounds", ArgKind::Bounds}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // The bounds argument was already checked by decode_bounds; a placement
                     // failure becomes the error, and success answers null.
                     auto done =
                         tabs::sync_tab_webview(ctx.shell, *ctx.shared.state, tab_services(ctx), args.bounds(0));
                     if (!done) return Error{done.error()};
                     return Json(nullptr);
                   })});
  table.push_back(
      {"hide_all_tab_webviews", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         // Answers null once every tab web view has been hidden.
         tabs::hide_all_tab_webviews(ctx.shell, *ctx.shared.state);
         return Json(nullptr);
       })});
  table.push_back({"close_tab_webview",
                   RunsOn::Pool,
                   {{"tabId", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // Uses the tab registry as well as the shell; answers null.
                     tabs::close_tab_webview(ctx.shell, *ctx.shared.state, args.text(0));
                     return Json(nullptr);
                   })});
  table.push_back({"reload_tab_webview",
                   RunsOn::Pool,
                   {{"tabId", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // Only the shell and the tab id are used; answers null.
                     tabs::reload_tab_webview(ctx.shell, args.text(0));
                     return Json(nullptr);
                   })});
  // Adds one pool command per TabAction, each taking only a tabId. `what` is copied into the
  // handler so each row keeps its own action, and `table` is referenced only while this function
  // runs.
  auto action = [&table](std::string_view name, tabs::TabAction what) {
    table.push_back({name,
                     RunsOn::Pool,
                     {{"tabId", ArgKind::Text}},
                     sync_handler([what](Context& ctx, const Args& args) -> Result<Json> {
                       tabs::tab_webview_action(ctx.shell, args.text(0), what);
                       return Json(nullptr);
                     })});
  };
  action("go_back_tab_webview", tabs::TabAction::Back);
  action("go_forward_tab_webview", tabs::TabAction::Forward);
  action("stop_tab_webview", tabs::TabAction::Stop);
  table.push_back({"find_in_tab_webview",
                   RunsOn::Pool,
                   {{"tabId", ArgKind::Text},
                    {"text", ArgKind::Text},
                    {"backwards", ArgKind::Bool},
                    {"caseSensitive", ArgKind::Bool}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // The find result is wrapped directly as the answer; `backwards` and
                     // `caseSensitive` are read at indices 2 and 3, their places in the row.
                     return Json(tabs::find_in_tab_webview(ctx.shell, args.text(0), args.text(1), args.boolean(2),
                                                           args.boolean(3)));
                   })});
  // Clearing a find takes only the tab id, so it goes through the same helper as the navigation
  // actions.
  action("clear_find_tab_webview", tabs::TabAction::FindClear);
  table.push_back({"zoom_tab_webview",
                   RunsOn::Pool,
                   {{"tabId", ArgKind::Text}, {"level", ArgKind::Number}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // The level is passed on as it was decoded, with no range check at this
                     // point.
                     tabs::zoom_tab_webview(ctx.shell, args.text(0), args.number(1));
                     return Json(nullptr);
                   })});
  table.push_back({"cancel_download",
                   RunsOn::Pool,
                   {{"id", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     ctx.shell.cancel_download(args.text(0));
                     return Json(nullptr);
                   })});
  table.push_back({"save_page_download",
                   RunsOn::Pool,
                   {{"url", ArgKind::Text}, {"fileName", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // The file name is derived from the URL, the origin of the browser's own
                     // pages and the requested name. If that fails, the error is answered before
                     // any download starts.
                     auto name = shell::page_download_name(args.text(0), shell::kOwnPagesOrigin, args.text(1));
                     if (!name) return Error{name.error()};
                     // The download's id is the answer, which the page can later pass to
                     // cancel_download.
                     auto id = ctx.shell.save_page_download(std::string(args.text(0)), std::move(name).value());
                     if (!id) return Error{id.error()};
                     return Json(id.value());
                   })});
  table.push_back({"answer_permission_request",
                   RunsOn::Pool,
                   {{"id", ArgKind::Text}, {"allow", ArgKind::Bool}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     // Passes the page's decision for the pending request with this id on to the
                     // shell; answers null.
                     ctx.shell.answer_permission(args.text(0), args.boolean(1));
                     return Json(nullptr);
                   })});
  table.push_back(
      {"nuke_browsing_session", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         // The wipe covers the shell, the tab registry and the secret arena together; answers
         // null.
         wipe_browsing_session(ctx.shell, *ctx.shared.state, *ctx.shared.arena);
         return Json(nullptr);
       })});
  table.push_back(
      {"get_native_telemetry", RunsOn::Pool, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         // Answers the telemetry snapshot held by the tab registry.
         return Json(tabs::get_native_telemetry(*ctx.shared.state).to_json());
       })});
}

}  // namespace tovren::app
