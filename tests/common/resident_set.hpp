// Watches the process's resident set while a test runs: the highest value seen above the one
// at the start, sampled every 2 ms on a thread of its own.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <thread>

namespace tovren::testing {

// Whether a bound on resident growth says anything about the code under test. AddressSanitizer
// keeps freed blocks resident in its quarantine instead of reusing them, so every buffer that
// grows by reallocation leaves its old copies behind, and ThreadSanitizer adds shadow memory
// several times the size of what the test touches; there the bounds hold in the plain build
// only, and the rest of each test still runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentBoundsHold = false;
#else
inline constexpr bool kResidentBoundsHold = true;
#endif

class ResidentSetWatch {
 public:
  ResidentSetWatch() : start_(resident_bytes()), peak_(start_) {
    thread_ = std::thread([this] {
      while (!stop_) {
        peak_ = std::max(peak_.load(), resident_bytes());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~ResidentSetWatch() { stop(); }
  ResidentSetWatch(const ResidentSetWatch&) = delete;
  ResidentSetWatch& operator=(const ResidentSetWatch&) = delete;

  // The largest growth seen, in bytes; stops watching.
  std::size_t peak_growth() {
    stop();
    peak_ = std::max(peak_.load(), resident_bytes());
    return peak_ - start_;
  }

  static std::size_t resident_bytes() {
    std::size_t pages_total = 0;
    std::size_t pages_resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
      if (std::fscanf(f, "%zu %zu", &pages_total, &pages_resident) != 2) pages_resident = 0;
      std::fclose(f);
    }
    return pages_resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  }

 private:
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

  std::size_t start_;
  std::atomic<std::size_t> peak_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tovren::testing
