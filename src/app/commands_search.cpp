// Search commands: web, news, images, videos, suggestions, overview and web sources.
#include "app/commands.hpp"

namespace tovren::app {
namespace {

template <typename Record>
Json to_array(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const auto& r : records) out.push_back(search::to_json(r));
  return out;
}

// A command whose module call answers later, on the HTTP client's thread.
template <typename Start>
Command query_command(std::string_view name, Start start) {
  return {name, RunsOn::Pool, {{"query", ArgKind::Text}},
          [start](Context& ctx, const Args& args, Reply reply) {
            start(*ctx.shared.http, args.text(0), [reply = std::move(reply)](auto records) {
              reply(to_array(records));
            });
          }};
}

}  // namespace

void add_search_commands(std::vector<Command>& table) {
  table.push_back(query_command("tovren_search", [](search::HttpClient& http, const std::string& q, auto done) {
    search::web_search(http, q, std::move(done));
  }));
  table.push_back(query_command("tovren_news", [](search::HttpClient& http, const std::string& q, auto done) {
    search::news_search(http, q, std::move(done));
  }));
}

}  // namespace tovren::app
