/*
 * Builds the shared objects one after another, failing only when no HTTP client can be created.
 */
#include "app/app.hpp"

namespace tovren::app {

Result<SharedObjects> create_shared_objects(net::ServiceEndpoints endpoints) {
  SharedObjects shared;
  shared.state = std::make_unique<tabs::TabRegistry>();
  auto http = net::HttpClient::create({.endpoints = endpoints});
  // A failed client creation is retried once with defaults_only set; only when that also fails
  // does the whole creation fail, with the retry's error.
  if (!http) http = net::HttpClient::create({.endpoints = endpoints, .defaults_only = true});
  if (!http) return Error{http.error()};
  shared.http = std::move(http).value();
  shared.arena = std::make_unique<volatile_arena::VolatileSecretArena>();
  shared.shield = std::make_unique<network_shield::NetworkShieldTelemetry>();
  shared.registry = std::make_unique<extensions::Mv3ExtensionRegistry>();
  shared.shield_exceptions = std::make_unique<network_shield::ShieldExceptions>();
  return shared;
}

}  // namespace tovren::app
