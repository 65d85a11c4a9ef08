/*
 * Tests record_goes_with_tab, which decides whether a stored site-data record, such as a cookie
 * domain, is cleared when a tab closes. It takes the hosts the closed tab showed and the hosts
 * other views still show. The cases show that a record matches a host equal to it, or ending in
 * "." plus it, ignoring case and a leading dot. The record goes only when a shown host matches and
 * no host in use does.
 */
#include "shell/site_data.hpp"

#include <gtest/gtest.h>

namespace tovren::shell {
namespace {

TEST(SiteData, AClosedTabTakesOnlyTheDataNoOtherViewUses) {
  struct Case {
    const char* record;
    std::set<std::string> shown;   // hosts the closed tab showed
    std::set<std::string> in_use;  // hosts other views showed
    bool goes;
    const char* why;
  };
  const Case cases[] = {
      {"localhost", {"localhost"}, {}, true, "the only tab on the site"},
      {"127.0.0.1", {"127.0.0.1"}, {"localhost"}, true, "an address and a name are different sites"},
      {"example.com", {"www.example.com"}, {}, true, "cookies are kept under the registrable domain"},
      {".example.com", {"www.example.com"}, {}, true, "a cookie domain with its leading dot"},
      {"EXAMPLE.com", {"www.example.COM"}, {}, true, "host names ignore case"},
      {"example.com",
       {"www.example.com"},
       {"mail.example.com"},
       false,
       "another tab on the same site would be logged out"},
      {"example.com", {"example.com"}, {"example.com"}, false, "another tab shows the very host"},
      {"other.org", {"example.com"}, {}, false, "data of a site the tab never showed"},
      {"ample.com", {"example.com"}, {}, false, "a suffix that is not a whole label"},
      {"app", {"shop.app"}, {"app"}, false, "the browser's own pages (tovren://app) are always in use"},
      {"", {"example.com"}, {}, false, "a record without a name"},
      {".", {"example.com"}, {}, false, "a dot alone names nothing"},
      {"example.com", {}, {}, false, "a tab that showed nothing takes nothing"},
  };
  for (const auto& c : cases) {
    // The record and the reason are printed with each failure, so a wrong row is easy to find.
    EXPECT_EQ(record_goes_with_tab(c.record, c.shown, c.in_use), c.goes) << c.record << ": " << c.why;
  }
}

}  // namespace
}  // namespace tovren::shell
