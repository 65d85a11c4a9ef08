// A loopback stand-in for DNS JSON resolvers: answers GET <prefix>/dns-query by query name.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tovren::testing {

struct ResolverRequest {
  std::string path;
  std::string name;  // decoded "name" parameter
  std::string type;
  std::string accept;
};

struct ResolverReply {
  int status = 200;
  std::string body;
  std::string content_type = "application/dns-json";
};

class ResolverFixture {
 public:
  ResolverFixture();
  ~ResolverFixture();
  ResolverFixture(const ResolverFixture&) = delete;
  ResolverFixture& operator=(const ResolverFixture&) = delete;

  [[nodiscard]] const std::string& origin() const { return origin_; }
  // The answer for one query name; unknown names get a NOERROR answer without records.
  void answer(const std::string& name, ResolverReply reply);
  [[nodiscard]] std::vector<ResolverRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string origin_;
};

std::string read_real_fixture(const std::string& file);

}  // namespace tovren::testing
