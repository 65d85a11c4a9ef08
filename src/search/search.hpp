// Outbound HTTP and the search commands built on it.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "common/result.hpp"

namespace tovren::search {

// Where each outbound service lives. Every name has a real default; tests and
// tovren-invoke point names at loopback fixture servers.
class ServiceEndpoints {
 public:
  ServiceEndpoints();
  // The origin for `name` ("https://en.wikipedia.org"), without a trailing "/".
  [[nodiscard]] const std::string& origin(const std::string& name) const;
  // Replaces one origin; false when `name` is not a known service.
  bool set(const std::string& name, std::string origin);
  [[nodiscard]] const std::map<std::string, std::string>& all() const { return origins_; }

 private:
  std::map<std::string, std::string> origins_;
};

// The one outbound HTTP client shared by every command.
class HttpClient {
 public:
  struct Settings {
    ServiceEndpoints endpoints;
  };
  [[nodiscard]] static Result<std::unique_ptr<HttpClient>> create(Settings settings);
  [[nodiscard]] const ServiceEndpoints& endpoints() const { return settings_.endpoints; }

 private:
  explicit HttpClient(Settings settings) : settings_(std::move(settings)) {}
  Settings settings_;
};

}  // namespace tovren::search
