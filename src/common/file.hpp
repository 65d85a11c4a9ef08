// Reading a whole file the user pointed at, safely: a FIFO, a device or a file that never
// ends must neither block the reader nor fill its memory.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>

#include "common/result.hpp"

namespace tovren::file {

// The whole content of the regular file at `path`, at most `max_bytes` of it. The file is
// opened without blocking (a FIFO with no writer would otherwise hold the open for ever) and
// checked on the opened descriptor, so a link cannot be swapped between check and read.
// Errors are the system's description ("No such file or directory"), "not a regular file",
// or "file too large (over N bytes)", also for a file that grows past the cap while read.
[[nodiscard]] inline Result<std::string> read_regular(const std::string& path, std::size_t max_bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Error{std::strerror(errno)};
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return Error{std::strerror(errno)};
  if (!S_ISREG(st.st_mode)) return Error{"not a regular file"};
  const std::string too_large = "file too large (over " + std::to_string(max_bytes) + " bytes)";
  if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) return Error{too_large};

  std::string bytes;
  bytes.resize(static_cast<std::size_t>(st.st_size));
  std::size_t have = 0;
  for (;;) {
    // One byte of room past the cap tells a file that grew from one that ends there.
    if (have == bytes.size()) bytes.resize(std::min(max_bytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{std::strerror(errno)};
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
    if (have > max_bytes) return Error{too_large};
  }
  bytes.resize(have);
  return bytes;
}

}  // namespace tovren::file
