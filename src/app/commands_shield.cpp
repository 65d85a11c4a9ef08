// Shield commands: the address check, its counters and DNS-over-HTTPS lookups.
#include "app/commands.hpp"
#include "network_shield/network_shield.hpp"

namespace tovren::app {

void add_shield_commands(std::vector<Command>& table) {
  table.push_back({"check_network_shield_url",
                   RunsOn::Ui,
                   {{"url", ArgKind::Text}},
                   sync_handler([](Context& ctx, const Args& args) -> Result<Json> {
                     return network_shield::to_json(network_shield::check_url(args.text(0), *ctx.shared.shield));
                   })});

  table.push_back(
      {"get_network_shield_status", RunsOn::Ui, {}, sync_handler([](Context& ctx, const Args&) -> Result<Json> {
         return network_shield::status_json(*ctx.shared.shield);
       })});

  // Replaces the sites with the shield off (the page sends its whole list at start and after
  // every change) and answers the list as kept: one entry per site, sorted. The guard reads the
  // new list at once; the answer comes when tab web views will also load those sites without
  // the engine's content filter and protective script, from their next load on.
  table.push_back({"set_shield_exceptions",
                   RunsOn::Ui,
                   {{"sites", ArgKind::List}},
                   [](Context& ctx, const Args& args, Reply reply) {
                     const auto invalid = [](const std::string& reason) {
                       return Error{"invalid args `sites` for command `set_shield_exceptions`: " + reason};
                     };
                     std::vector<std::string> entries;
                     for (const auto& entry : args.list(0)) {
                       if (!entry.is_string()) return reply(invalid("expected a sequence of strings"));
                       entries.push_back(entry.get<std::string>());
                     }
                     auto kept = ctx.shared.shield_exceptions->replace(entries);
                     if (!kept) return reply(invalid(kept.error()));
                     ctx.shell.set_shield_exceptions(*kept, [reply, sites = *kept] { reply(Json(sites)); });
                   }});

  // Answers from the HTTP client's I/O thread when the resolver replies.
  table.push_back({"resolve_doh_native",
                   RunsOn::Http,
                   {{"domain", ArgKind::Text}, {"provider", ArgKind::OptionalText}},
                   [](Context& ctx, const Args& args, Reply reply) {
                     network_shield::resolve_doh(*ctx.shared.http, *ctx.shared.shield, args.text(0),
                                                 args.optional_text(1),
                                                 [reply](Result<network_shield::DohResolution> r) {
                                                   if (!r) return reply(Error{r.error()});
                                                   reply(network_shield::to_json(*r));
                                                 });
                   }});
}

}  // namespace tovren::app
