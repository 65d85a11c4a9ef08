// Search commands: web, news, images, videos, suggestions, overview and web sources. Each
// answers from the HTTP client's thread once its fetches have ended; none reports an error.
#include "app/commands.hpp"

namespace tovren::app {
namespace {

template <typename Record>
Json to_array(const std::vector<Record>& records) {
  Json out = Json::array();
  for (const auto& r : records) out.push_back(search::to_json(r));
  return out;
}

// A command of one `query` argument whose module call answers a list of records.
template <typename Record>
Command list_command(std::string_view name,
                     void (*start)(net::HttpClient&, std::string_view, net::Done<std::vector<Record>>)) {
  return {name, RunsOn::Http, {{"query", ArgKind::Text}}, [start](Context& ctx, const Args& args, Reply reply) {
            start(*ctx.shared.http, args.text(0),
                  [reply = std::move(reply)](std::vector<Record> records) { reply(to_array(records)); });
          }};
}

}  // namespace

void add_search_commands(std::vector<Command>& table) {
  table.push_back(list_command("tovren_search", &search::web_search));
  table.push_back(list_command("tovren_news", &search::news_search));
  table.push_back(list_command("tovren_images", &search::image_search));
  table.push_back(list_command("tovren_videos", &search::video_search));
  table.push_back({"tovren_predictive_search",
                   RunsOn::Http,
                   {{"query", ArgKind::Text}},
                   [](Context& ctx, const Args& args, Reply reply) {
                     search::predictive_search(
                         *ctx.shared.http, args.text(0),
                         [reply = std::move(reply)](search::PredictiveSuggestions s) { reply(search::to_json(s)); });
                   }});
  table.push_back({"tovren_ai_overview",
                   RunsOn::Http,
                   {{"query", ArgKind::Text}, {"results", ArgKind::List}, {"cloudOrigin", ArgKind::OptionalText}},
                   [](Context& ctx, const Args& args, Reply reply) {
                     search::ai_overview(*ctx.shared.http, args.text(0), args.list(1), args.optional_text(2),
                                         [reply = std::move(reply)](Json overview) { reply(std::move(overview)); });
                   }});
  table.push_back(list_command("tovren_web_sources", &search::web_sources));
}

}  // namespace tovren::app
