/*
 * Tests VolatileSecretArena, which appends each stored secret's bytes to one fixed 65,536-byte
 * region, finds them again by key, reports counts through status(), and wipes the whole region on
 * zeroize(). ArenaInspector reads the raw region under the arena's own mutex. It also makes a
 * locked() holder throw, which poisons the arena; after that every public call is expected to
 * return kPoisoned. The store cases check the order of the size and capacity checks, and they show
 * that replacing a key leaves the old bytes in place. Pinning is checked against the VmLck field
 * of /proc/self/status.
 */
#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "volatile_arena/volatile_arena.hpp"

namespace tovren::volatile_arena {

// Reaches the raw region and the lock from tests.
class ArenaInspector {
 public:
  // Copies all kCapacityBytes while holding mu_, so the snapshot cannot tear against a concurrent
  // store.
  static std::vector<unsigned char> region(VolatileSecretArena& a) {
    std::lock_guard lock(a.mu_);
    return {a.region_, a.region_ + kCapacityBytes};
  }
  // A holder that fails half-way through its work, as an allocation failure would.
  static void fail_while_holding(VolatileSecretArena& a) {
    // The holder throws instead of returning a Result, and locked() is expected to turn that into
    // a kPoisoned error rather than let the exception escape.
    auto r = a.locked([]() -> Result<void> { throw std::runtime_error("holder failed"); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), kPoisoned);
  }
};

namespace {

// Makes a filler secret of n copies of c, with 's' as the default.
std::string bytes(std::size_t n, char c = 's') { return std::string(n, c); }

// Locked memory of this process in KiB, from /proc/self/status.
long locked_kib() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // rfind(prefix, 0) == 0 is a prefix test. stol skips the padding after "VmLck:" and stops at "
    // kB", so "VmLck:      64 kB" gives 64.
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  }
  // Returns -1 when the field is absent.
  return -1;
}

TEST(VolatileSecretArena, FreshArenaReportsEmptyStatus) {
  VolatileSecretArena arena;
  auto s = arena.status();
  ASSERT_TRUE(s.ok());
  // Whether the region could be pinned depends on the machine, so the expected text splices in the
  // arena's own flag. All other fields are fixed: capacity 65536 and zero for every count.
  EXPECT_EQ(s->to_json().dump(),
            std::string(R"({"capacityBytes":65536,"usedBytes":0,"secretsStored":0,"pinnedNonPageable":)") +
                (s->pinnedNonPageable ? "true" : "false") +
                R"j(,"lockMechanism":"Win32 VirtualLock (Non-Pageable Physical RAM)","zeroizationsCount":0})j");
}

TEST(VolatileSecretArena, PinnedFlagMatchesLockedMemoryAndIsReleasedOnDestruction) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // AddressSanitizer and ThreadSanitizer replace mlock with a call that locks nothing and
  // reports success, so the process's locked memory cannot move in such a build.
  GTEST_SKIP() << "mlock locks nothing under a sanitizer";
#endif
  const long before = locked_kib();
  auto arena = std::make_unique<VolatileSecretArena>();
  const bool pinned = arena->status()->pinnedNonPageable;
  const long during = locked_kib();
  arena.reset();
  const long after = locked_kib();
  if (pinned) {
    // The 65,536-byte region is 64 KiB, so pinning must raise VmLck by exactly that much, and
    // destroying the arena must bring it back.
    EXPECT_EQ(during - before, 64);
    EXPECT_EQ(after, before);
  } else {
    // An unpinned arena must not lock any memory.
    EXPECT_EQ(during, before);
  }
}

struct StoreCase {
  const char* why;
  std::vector<std::pair<std::string, std::size_t>> before;  // stores that must succeed
  std::size_t value_bytes;                                  // the store under test
  // Compared by value with r.error(); the whole case expects success when this is null.
  const char* error;                                        // nullptr: accepted
  // Both totals are checked twice: once in the status that store returns, and again through a
  // fresh status().
  std::uint64_t used_after;
  std::uint64_t stored_after;
};

// Sixteen secrets of 4,096 bytes each give 65,536 bytes, which fills the region exactly.
std::vector<std::pair<std::string, std::size_t>> sixteen_full() {
  std::vector<std::pair<std::string, std::size_t>> v;
  for (int i = 0; i < 16; ++i) v.emplace_back("k" + std::to_string(i), kMaxSecretBytes);
  return v;
}

TEST(VolatileSecretArena, StoreChecksSizeThenCapacity) {
  // In the replace case, "new" first takes 10 bytes and then 20, so usedBytes is 30, not 20, while
  // secretsStored stays 1. In the empty-secret case a full region still accepts 0 bytes, so the
  // count reaches 17 while usedBytes stays at 65536.
  const StoreCase cases[] = {
      {"exactly the per-secret limit is accepted", {}, 4096, nullptr, 4096, 1},
      {"one byte over the limit is refused and nothing changes", {}, 4097, kSecretTooLarge.data(), 0, 0},
      {"the last byte of the region can be used", {{"a", 4096}, {"b", 4096}}, 4096, nullptr, 12288, 3},
      {"a full region refuses even one byte", sixteen_full(), 1, kArenaFull.data(), 65536, 16},
      {"size is checked before capacity", sixteen_full(), 4097, kSecretTooLarge.data(), 65536, 16},
      {"an empty secret still fits a full region", sixteen_full(), 0, nullptr, 65536, 17},
      {"a replaced key keeps its old bytes' space", {{"new", 10}}, 20, nullptr, 30, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    VolatileSecretArena arena;
    for (const auto& [key, n] : c.before) ASSERT_TRUE(arena.store(key, bytes(n)).ok());
    // Every case stores under "new", so the replace case's earlier entry collides with it on
    // purpose.
    auto r = arena.store("new", bytes(c.value_bytes, 'n'));
    if (c.error) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r->usedBytes, c.used_after);
      EXPECT_EQ(r->secretsStored, c.stored_after);
    }
    auto s = arena.status();
    EXPECT_EQ(s->usedBytes, c.used_after);
    EXPECT_EQ(s->secretsStored, c.stored_after);
    // A refused store still leaves read() successful, only with an empty optional.
    auto read = arena.read("new");
    ASSERT_TRUE(read.ok());
    if (c.error) {
      EXPECT_FALSE(read->has_value());
    } else {
      EXPECT_EQ(**read, bytes(c.value_bytes, 'n'));
    }
  }
}

TEST(VolatileSecretArena, ReplacedKeyReadsNewValueWhileOldBytesStayUntilWipe) {
  VolatileSecretArena arena;
  ASSERT_TRUE(arena.store("token", "first-secret").ok());
  ASSERT_TRUE(arena.store("token", "second").ok());
  EXPECT_EQ(**arena.read("token"), "second");
  auto region = ArenaInspector::region(arena);
  // 12 + 6 = 18: the values sit back to back from offset 0, and the first one is not overwritten.
  EXPECT_EQ(std::string(region.begin(), region.begin() + 18), "first-secretsecond");
}

TEST(VolatileSecretArena, MultiByteTextIsLimitedByItsUtf8Length) {
  VolatileSecretArena arena;
  std::string two_byte_limit;
  // The limit counts bytes, not characters, so 2,048 two-byte characters sit exactly at 4,096.
  for (int i = 0; i < 2048; ++i) two_byte_limit += "\xC3\xA9";  // é: 2,048 characters, 4,096 bytes
  auto ok = arena.store("fits", two_byte_limit);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(ok->usedBytes, 4096u);
  EXPECT_EQ(**arena.read("fits"), two_byte_limit);

  auto over = arena.store("over", two_byte_limit + "\xC3\xA9");  // 2,049 characters
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), kSecretTooLarge);

  const std::string mixed = "p\xC3\xA4ss \xE2\x82\xAC \xF0\x9F\x94\x91";  // "päss € 🔑"
  ASSERT_TRUE(arena.store("mixed", mixed).ok());
  EXPECT_EQ(**arena.read("mixed"), mixed);
  // usedBytes grows by mixed.size(), which is its UTF-8 byte count.
  EXPECT_EQ(arena.status()->usedBytes, 4096u + mixed.size());
}

TEST(VolatileSecretArena, WipeZeroesEveryByteForgetsSlotsAndCounts) {
  VolatileSecretArena arena;
  // Filling with 0xff makes any byte the wipe misses visible in the zero count.
  for (const auto& [key, n] : sixteen_full()) ASSERT_TRUE(arena.store(key, bytes(n, '\xff')).ok());
  auto wiped = arena.zeroize();
  ASSERT_TRUE(wiped.ok());
  EXPECT_EQ(wiped->usedBytes, 0u);
  EXPECT_EQ(wiped->secretsStored, 0u);
  EXPECT_EQ(wiped->zeroizationsCount, 1u);
  auto region = ArenaInspector::region(arena);
  EXPECT_EQ(std::count(region.begin(), region.end(), 0), static_cast<long>(kCapacityBytes));
  EXPECT_FALSE(arena.read("k0")->has_value());

  // The space is usable again from offset 0, and an empty arena's wipe still counts.
  ASSERT_TRUE(arena.store("again", "x").ok());
  // After a wipe, the next store starts again at offset 0.
  EXPECT_EQ(ArenaInspector::region(arena)[0], 'x');
  EXPECT_EQ(arena.zeroize()->zeroizationsCount, 2u);
  // A wipe of an already empty region still raises the count.
  EXPECT_EQ(arena.zeroize()->zeroizationsCount, 3u);

  // On a healthy arena this behaves like zeroize() and raises the count to 4.
  arena.zeroize_unless_poisoned();
  EXPECT_EQ(arena.status()->zeroizationsCount, 4u);
}

TEST(VolatileSecretArena, FailedHolderPoisonsEveryLaterOperation) {
  VolatileSecretArena arena;
  ASSERT_TRUE(arena.store("kept", "secret-bytes").ok());
  ArenaInspector::fail_while_holding(arena);

  EXPECT_EQ(arena.store("k", "v").error(), kPoisoned);
  // 5,000 bytes is over 4,096 and would otherwise get kSecretTooLarge; the poison check comes
  // first.
  EXPECT_EQ(arena.store("k", bytes(5000)).error(), kPoisoned);  // no size check on a broken lock
  EXPECT_EQ(arena.read("kept").error(), kPoisoned);
  EXPECT_EQ(arena.status().error(), kPoisoned);
  EXPECT_EQ(arena.zeroize().error(), kPoisoned);
  // The session wipe skips a broken arena quietly; the region is left as it was.
  arena.zeroize_unless_poisoned();
  // region() can still read, because it takes mu_ directly instead of going through locked().
  auto region = ArenaInspector::region(arena);
  EXPECT_EQ(std::string(region.begin(), region.begin() + 12), "secret-bytes");
  EXPECT_EQ(arena.status().error(), kPoisoned);
}

TEST(VolatileSecretArena, ConcurrentStoresNeverOverlap) {
  VolatileSecretArena arena;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string key = std::to_string(t) + ":" + std::to_string(i);
        // An ASSERT inside a thread only returns from this lambda; the failure is still recorded.
        ASSERT_TRUE(arena.store(key, key + "/value").ok());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::uint64_t expected_used = 0;
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 200; ++i) {
      const std::string key = std::to_string(t) + ":" + std::to_string(i);
      EXPECT_EQ(**arena.read(key), key + "/value");
      // 6 is the length of "/value". Each thread stores 2,090 bytes, 8,360 in all, well under
      // capacity, so kArenaFull cannot arise.
      expected_used += key.size() + 6;
    }
  }
  EXPECT_EQ(arena.status()->usedBytes, expected_used);
  // 4 threads times 200 keys gives 800.
  EXPECT_EQ(arena.status()->secretsStored, 800u);
}

}  // namespace
}  // namespace tovren::volatile_arena
