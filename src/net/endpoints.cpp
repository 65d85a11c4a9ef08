/*
 * Maps a fixed set of service names to the origins their requests are built from. The constructor
 * sets the whole name list, and set can change the origin of a listed name but never add a new
 * one.
 */
#include "net/net.hpp"

namespace tovren::net {

ServiceEndpoints::ServiceEndpoints()
    : origins_{
          {"wikipedia", "https://en.wikipedia.org"},
          {"wikipedia-rest", "https://en.wikipedia.org"},
          {"duckduckgo", "https://api.duckduckgo.com"},
          {"github", "https://api.github.com"},
          {"hn-search", "https://hn.algolia.com"},
          {"hn-site", "https://news.ycombinator.com"},
          {"news", "https://news.google.com"},
          {"commons", "https://commons.wikimedia.org"},
          {"video", "https://www.youtube.com"},
          {"video-thumbs", "https://i.ytimg.com"},
          {"arxiv", "https://export.arxiv.org"},
          {"wikidata", "https://www.wikidata.org"},
          {"wikidata-site", "https://www.wikidata.org"},
          {"cloud", TOVREN_CLOUD_ORIGIN},
          {"doh-cloudflare", "https://cloudflare-dns.com"},
          {"doh-mullvad", "https://adblock.dns.mullvad.net"},
          {"doh-quad9", "https://dns.quad9.net:5053"},
      } {}

// An unknown name yields a reference to one static empty string, so the result stays valid after
// the call and can be tested with empty().
const std::string& ServiceEndpoints::origin(const std::string& name) const {
  static const std::string none;
  auto it = origins_.find(name);
  return it == origins_.end() ? none : it->second;
}

bool ServiceEndpoints::set(const std::string& name, std::string origin) {
  auto it = origins_.find(name);
  if (it == origins_.end()) return false;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  it->second = std::move(origin);
  return true;
}

}  // namespace tovren::net
