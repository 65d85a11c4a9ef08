// Pinned, wipeable memory for secrets.
//
// One fixed 64 KiB region, locked into physical memory and left out of core dumps, holds
// every secret the pages hand over. Secrets are appended; replacing a key leaves the old
// bytes where they were until the next wipe, which overwrites the whole region.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.hpp"

namespace tovren::volatile_arena {

inline constexpr std::size_t kCapacityBytes = 65536;
inline constexpr std::size_t kMaxSecretBytes = 4096;
// The status reports the same mechanism text on every platform.
inline constexpr std::string_view kLockMechanism = "Win32 VirtualLock (Non-Pageable Physical RAM)";

inline constexpr std::string_view kSecretTooLarge = "Secret exceeds 4 KiB per-slot guard";
inline constexpr std::string_view kArenaFull = "Pinned RAM arena full; zeroize or compact first";
inline constexpr std::string_view kPoisoned = "Arena mutex poisoned";

struct ArenaStatus {
  std::uint64_t capacityBytes = kCapacityBytes;
  std::uint64_t usedBytes = 0;
  std::uint64_t secretsStored = 0;
  bool pinnedNonPageable = false;
  std::uint64_t zeroizationsCount = 0;

  [[nodiscard]] nlohmann::ordered_json to_json() const;
};

class ArenaInspector;  // test access to the raw region

class VolatileSecretArena {
 public:
  // Maps and pins the region. Pinning may fail (for instance over RLIMIT_MEMLOCK); the
  // arena then works unpinned and says so in its status.
  VolatileSecretArena();
  // Wipes the region, unpins and unmaps it.
  ~VolatileSecretArena();
  VolatileSecretArena(const VolatileSecretArena&) = delete;
  VolatileSecretArena& operator=(const VolatileSecretArena&) = delete;

  // Copies `value` into the region under `key`, replacing an earlier slot of that key.
  [[nodiscard]] Result<ArenaStatus> store(std::string_view key, std::string_view value);
  // A fresh copy of the secret, or nullopt when the key is not stored.
  [[nodiscard]] Result<std::optional<std::string>> read(std::string_view key);
  [[nodiscard]] Result<ArenaStatus> status();
  // Overwrites every byte of the region with 0xAA, 0x55, 0x00 and forgets every slot.
  [[nodiscard]] Result<ArenaStatus> zeroize();
  // The same wipe for the session wipe: a poisoned arena is skipped without complaint.
  void zeroize_unless_poisoned();

 private:
  friend class ArenaInspector;

  struct Slot {
    std::size_t offset = 0;
    std::size_t length = 0;
  };

  // Runs `work` under the lock. A holder that throws marks the arena poisoned for good,
  // and that call as well as every later one answers the poisoned text.
  template <typename F>
  auto locked(F&& work) -> decltype(work());

  ArenaStatus status_locked() const;
  void wipe_locked();

  std::mutex mu_;
  bool poisoned_ = false;
  unsigned char* region_ = nullptr;  // kCapacityBytes, page-aligned, mapped for our lifetime
  bool pinned_ = false;
  std::map<std::string, Slot, std::less<>> slots_;
  std::size_t used_ = 0;
  std::uint64_t zeroizations_ = 0;
};

template <typename F>
auto VolatileSecretArena::locked(F&& work) -> decltype(work()) {
  std::lock_guard lock(mu_);
  if (poisoned_) return Error{std::string(kPoisoned)};
  try {
    return work();
  } catch (...) {
    // The holder failed half-way: the slots may no longer describe the region.
    poisoned_ = true;
    return Error{std::string(kPoisoned)};
  }
}

}  // namespace tovren::volatile_arena
