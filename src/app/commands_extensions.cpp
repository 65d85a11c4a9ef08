// Extension registry commands: load an unpacked extension, list and remove them.
#include "app/commands.hpp"
#include "extensions/extensions.hpp"

namespace tovren::app {

void add_extensions_commands(std::vector<Command>& table) {
  // Reads the extension's files: never on the UI thread, and on the lane for work that may
  // stall (a folder on a slow or stuck file system).
  table.push_back({"load_chrome_mv3_extension",
                   RunsOn::Blocking,
                   {{"folderPath", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     auto loaded = ctx.shared.registry->load(args.text(0));
                     if (!loaded) return Error{loaded.error()};
                     return extensions::to_json(*loaded);
                   })});

  table.push_back(
      {"list_chrome_mv3_extensions", RunsOn::Ui, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         Json out = Json::array();
         for (const auto& ext : ctx.shared.registry->list()) out.push_back(extensions::to_json(ext));
         return out;
       })});

  table.push_back({"remove_chrome_mv3_extension",
                   RunsOn::Ui,
                   {{"extensionId", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     return Json(ctx.shared.registry->remove(args.text(0)));
                   })});
}

}  // namespace tovren::app
