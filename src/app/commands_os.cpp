/*
 * Registers the operating-system commands. A manifest check is handed to the HTTP client and
 * answered from its callback. Registering as the default browser, listing the installed browsers
 * and importing one browser's bookmarks compute their answer before returning, on the blocking
 * lane.
 */
#include "app/commands.hpp"
#include "migration/migration.hpp"
#include "os_integration/os_integration.hpp"

namespace tovren::app {

void add_os_commands(std::vector<Command>& table) {
  // Answers from the HTTP client's thread once the manifest has arrived.
  table.push_back({"verify_ota_manifest_native",
                   RunsOn::Http,
                   {{"manifestUrl", ArgKind::Text}},
                   [](Context& ctx, const Args& args, Reply reply) {
                     os_integration::verify_ota_manifest(
                         *ctx.shared.http, args.text(0),
                         [reply = std::move(reply)](Result<os_integration::UpdateManifestCheck> r) {
                           // Returning here ends the callback, so a failure never leads to a
                           // second, success reply.
                           if (!r) return reply(Error{r.error()});
                           reply(r->to_json());
                         });
                   }});
  // These wait on the file system and on child processes: the blocking lane.
  table.push_back(
      {"register_default_browser_os", RunsOn::Blocking, {}, sync_handler([](Context&, const Args&) -> Result<Json> {
         auto target = os_integration::RegistrationTarget::for_this_process();
         // The registration result is always turned into JSON, so this command never answers an
         // error.
         return os_integration::register_default_browser(target).to_json();
       })});
  table.push_back(
      {"detect_installed_browsers", RunsOn::Blocking, {}, sync_handler([](Context&, const Args&) -> Result<Json> {
         Json list = Json::array();
         // Profile locations are read from the environment on every call, not kept between calls.
         for (const auto& b : migration::detect_installed_browsers(migration::ProfileRoots::from_environment()))
           list.push_back(b.to_json());
         return list;
       })});
  table.push_back({"import_browser_bookmarks",
                   RunsOn::Blocking,
                   {{"browserId", ArgKind::Text}},
                   sync_handler([](Context&, const Args& args) -> Result<Json> {
                     auto imported =
                         migration::import_browser_bookmarks(migration::ProfileRoots::from_environment(), args.text(0));
                     // An import failure becomes the error text; otherwise each bookmark becomes
                     // one entry of the array.
                     if (!imported) return Error{imported.error()};
                     Json list = Json::array();
                     for (const auto& b : *imported) list.push_back(b.to_json());
                     return list;
                   })});
}

}  // namespace tovren::app
