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
