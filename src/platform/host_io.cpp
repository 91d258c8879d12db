/*
 * Wraps read and write so that a call interrupted by a signal is repeated and other errors come
 * back as an errno beside the count.
 */
#include "platform/host_io.h"

#include <unistd.h>

#include <cerrno>

namespace routecut {

HostIo read_once(int fd, std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n >= 0) {
      return {static_cast<std::size_t>(n), 0};
    }
    if (errno != EINTR) {
      return {0, errno};
    }
  }
}

HostIo write_fully(int fd, std::span<const std::uint8_t> bytes) {
  HostIo io;
  // A short write goes on where it stopped: with 10 of 16 bytes taken, the next call offers 6.
  // Empty input makes no call.
  while (io.count < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + io.count, bytes.size() - io.count);
    if (n > 0) {
      io.count += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      io.error = errno;
      break;
    } else if (n == 0) {
      // The host took nothing without saying why: the device is full.
      io.error = ENOSPC;
      break;
    }
  }
  return io;
}

}  // namespace routecut
