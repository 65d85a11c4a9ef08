// Private to the search commands: the shared readers they use, and a fan-in of fetches.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "search/search.hpp"
#include "text/text.hpp"

namespace tovren::search {

using json::array_at;
using json::string_at;
using json::string_or;
using json::unsigned_at;
using net::Done;
using net::Headers;
using net::HttpClient;
using net::HttpRequest;
using net::HttpResponse;
using net::ServiceEndpoints;
using text::clean_text;
using text::extract_tag;
using text::to_lower;
using text::truncate_chars;

// Collects the answers of several fetches started together and runs `finish` after the last.
template <typename Parts>
struct FanIn {
  Parts parts;
  std::atomic<int> left;
  std::function<void(Parts&)> finish;
  FanIn(int n, std::function<void(Parts&)> f) : left(n), finish(std::move(f)) {}
  void one_done() {
    if (left.fetch_sub(1) == 1) finish(parts);
  }
};

}  // namespace tovren::search
