#include "volatile_arena/volatile_arena.hpp"

#include <sys/mman.h>

#include <cstring>
#include <new>

namespace tovren::volatile_arena {
namespace {

constexpr unsigned char kWipePatterns[] = {0xAA, 0x55, 0x00};

// Each byte gets every pattern in turn before the next byte is touched. The stores go
// through a volatile pointer so the compiler can neither merge them nor drop them as dead.
void overwrite(unsigned char* region) {
  volatile unsigned char* p = region;
  for (std::size_t i = 0; i < kCapacityBytes; ++i) {
    for (unsigned char pattern : kWipePatterns) p[i] = pattern;
  }
}

}  // namespace

nlohmann::ordered_json ArenaStatus::to_json() const {
  nlohmann::ordered_json j;
  j["capacityBytes"] = capacityBytes;
  j["usedBytes"] = usedBytes;
  j["secretsStored"] = secretsStored;
  j["pinnedNonPageable"] = pinnedNonPageable;
  j["lockMechanism"] = kLockMechanism;
  j["zeroizationsCount"] = zeroizationsCount;
  return j;
}

VolatileSecretArena::VolatileSecretArena() {
  // An anonymous mapping is zero-filled, page-aligned and never moves.
  void* p = mmap(nullptr, kCapacityBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  region_ = static_cast<unsigned char*>(p);
  pinned_ = mlock(region_, kCapacityBytes) == 0;
  // Keep secrets out of core dumps; a kernel without the flag just dumps as usual.
  (void)madvise(region_, kCapacityBytes, MADV_DONTDUMP);
}

VolatileSecretArena::~VolatileSecretArena() {
  // Wiped even when poisoned: nobody else can hold the lock any more.
  overwrite(region_);
  if (pinned_) munlock(region_, kCapacityBytes);
  munmap(region_, kCapacityBytes);
}

ArenaStatus VolatileSecretArena::status_locked() const {
  ArenaStatus s;
  s.usedBytes = used_;
  s.secretsStored = slots_.size();
  s.pinnedNonPageable = pinned_;
  s.zeroizationsCount = zeroizations_;
  return s;
}

void VolatileSecretArena::wipe_locked() {
  overwrite(region_);
  slots_.clear();
  used_ = 0;
  ++zeroizations_;
}

Result<ArenaStatus> VolatileSecretArena::store(std::string_view key, std::string_view value) {
  return locked([&]() -> Result<ArenaStatus> {
    const std::size_t n = value.size();
    // The size guard comes first: an oversized secret is refused as such even when full.
    if (n > kMaxSecretBytes) return Error{std::string(kSecretTooLarge)};
    if (used_ + n > kCapacityBytes) return Error{std::string(kArenaFull)};
    // Make the map entry before touching the region, so a failed allocation leaves no
    // half-stored secret behind.
    auto it = slots_.find(key);
    if (it == slots_.end()) it = slots_.emplace(std::string(key), Slot{}).first;
    if (n > 0) std::memcpy(region_ + used_, value.data(), n);
    it->second = Slot{used_, n};
    used_ += n;
    return status_locked();
  });
}

Result<std::optional<std::string>> VolatileSecretArena::read(std::string_view key) {
  return locked([&]() -> Result<std::optional<std::string>> {
    auto it = slots_.find(key);
    if (it == slots_.end()) return std::optional<std::string>{};
    const Slot& slot = it->second;
    return std::optional<std::string>{std::string(reinterpret_cast<const char*>(region_ + slot.offset), slot.length)};
  });
}

Result<ArenaStatus> VolatileSecretArena::status() {
  return locked([&]() -> Result<ArenaStatus> { return status_locked(); });
}

Result<ArenaStatus> VolatileSecretArena::zeroize() {
  return locked([&]() -> Result<ArenaStatus> {
    wipe_locked();
    return status_locked();
  });
}

void VolatileSecretArena::zeroize_unless_poisoned() {
  (void)locked([&]() -> Result<void> {
    wipe_locked();
    return {};
  });
}

}  // namespace tovren::volatile_arena
