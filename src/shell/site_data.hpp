// Which of the shared profile's data goes with a closed tab. Every view shares one browsing
// profile, so a closed tab takes with it the data of the sites it showed, but not what another
// tab view still relies on. Free of toolkit types.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tovren::shell {

// Whether the engine's data record `record` (named by a host or by its registrable domain, as
// "example.com" for the cookies of "www.example.com") belongs to one of `hosts`: the same
// name, or one a sub-domain of the other. Names compare without regard to ASCII case.
[[nodiscard]] bool record_belongs_to(std::string_view record, const std::set<std::string>& hosts);

// Whether a closed tab takes the record with it: it belongs to a site the tab showed and to
// none that other views showed (`in_use`).
[[nodiscard]] bool record_goes_with_tab(std::string_view record, const std::set<std::string>& shown,
                                        const std::set<std::string>& in_use);

}  // namespace tovren::shell
