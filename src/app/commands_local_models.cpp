// The relay to the model servers on this machine, for the side panel.
#include "app/commands.hpp"
#include "local_models/local_models.hpp"

namespace tovren::app {

void add_local_models_commands(std::vector<Command>& table) {
  // Checks the address and hands the request to the HTTP client, whose thread answers once
  // the server has: no worker waits on a model that takes its time.
  table.push_back({"relay_local_model_native",
                   RunsOn::Http,
                   {{"url", ArgKind::Text},
                    {"method", ArgKind::Text},
                    {"body", ArgKind::OptionalText},
                    {"timeoutMs", ArgKind::Number}},
                   [](Context& ctx, const Args& args, Reply reply) {
                     local_models::relay(*ctx.shared.http,
                                         {args.text(0), args.text(1), args.optional_text(2), args.number(3)},
                                         [reply = std::move(reply)](Result<local_models::RelayReply> r) {
                                           if (!r) return reply(Error{r.error()});
                                           reply(r->to_json());
                                         });
                   }});
}

}  // namespace tovren::app
