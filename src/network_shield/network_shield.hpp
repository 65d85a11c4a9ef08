// Network shield: tracker host list, tracking-parameter stripping and its counters.
#pragma once

#include <atomic>
#include <cstdint>

namespace tovren::network_shield {

// Lock-free counters shared by every command that cleans or resolves an address.
struct NetworkShieldTelemetry {
  std::atomic<std::uint64_t> trackers_blocked{0};
  std::atomic<std::uint64_t> params_stripped{0};
  std::atomic<std::uint64_t> doh_queries{0};
};

}  // namespace tovren::network_shield
