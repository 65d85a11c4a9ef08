/*
 * Builds a one-line text for a webview request: the given label, a space, then the request's kind
 * with its main values, such as "tab move 10,20" or "tab evaluate 512 bytes". A single std::visit
 * over the request variant picks the wording, and num formats the numeric fields.
 */
#include <cstdio>

#include "shell/shell.hpp"

namespace tovren::shell {
namespace {

// "%g" gives the shortest form with up to six significant digits: 1280 → "1280", 0.5 → "0.5",
// 1234567 → "1.23457e+06". Thirty-two bytes hold any such output.
std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Merges the lambdas below into one visitor with one call operator per request type. If an
// alternative of WebviewRequest has no matching lambda, std::visit fails to compile.
template <class... Ts>
struct overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::string describe(std::string_view label, const WebviewRequest& request) {
  std::string out(label);
  out += ' ';
  out += std::visit(overloaded{
                        [](const req::Move& m) { return "move " + num(m.x) + "," + num(m.y); },
                        [](const req::Resize& r) { return "resize " + num(r.width) + "x" + num(r.height); },
                        [](const req::Navigate& n) { return "navigate " + n.url; },
                        [](const req::Evaluate& e) { return "evaluate " + std::to_string(e.script.size()) + " bytes"; },
                        [](const req::Show&) { return std::string("show"); },
                        [](const req::Hide&) { return std::string("hide"); },
                        [](const req::Reload&) { return std::string("reload"); },
                        [](const req::ClearBrowsingData&) { return std::string("clear-browsing-data"); },
                        [](const req::ClearSiteData&) { return std::string("clear-site-data"); },
                        [](const req::Close&) { return std::string("close"); },
                        [](const req::GoBack&) { return std::string("go-back"); },
                        [](const req::GoForward&) { return std::string("go-forward"); },
                        [](const req::Stop&) { return std::string("stop"); },
                        [](const req::FindClear&) { return std::string("find-clear"); },
                        [](const req::Zoom& z) { return "zoom " + num(z.level); },
                    },
                    request);
  return out;
}

}  // namespace tovren::shell
