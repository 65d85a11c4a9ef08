/*
 * Registers two HTTP-lane commands, page inspection and a raw fetch of one URL. Each passes its
 * reply to the page tools call through answer_with, which turns a failure into the error text and
 * a record into its JSON.
 */
#include "app/commands.hpp"
#include "page_tools/page_tools.hpp"

namespace tovren::app {

namespace {

// Both commands answer from the HTTP client's thread once the page has arrived.
template <typename Record>
std::function<void(Result<Record>)> answer_with(Reply reply) {
  // The reply is moved into the callback, so whichever thread finishes the fetch calls it, once.
  return [reply = std::move(reply)](Result<Record> r) {
    if (!r) return reply(Error{r.error()});
    reply(r->to_json());
  };
}

}  // namespace

void add_page_tools_commands(std::vector<Command>& table) {
  table.push_back(
      {"inspect_page_native", RunsOn::Http, {{"url", ArgKind::Text}}, [](Context& ctx, const Args& args, Reply reply) {
         page_tools::inspect_page(*ctx.shared.http, args.text(0),
                                  answer_with<page_tools::PageInspection>(std::move(reply)));
       }});
  table.push_back(
      {"ghost_fetch_raw", RunsOn::Http, {{"url", ArgKind::Text}}, [](Context& ctx, const Args& args, Reply reply) {
         page_tools::ghost_fetch(*ctx.shared.http, args.text(0),
                                 answer_with<page_tools::GhostFetchResult>(std::move(reply)));
       }});
}

}  // namespace tovren::app
